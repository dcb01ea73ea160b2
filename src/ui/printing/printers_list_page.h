#pragma once

#include "core/data/printing_data.h"
#include "ui/shell/base_scaffold.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

class LprService;
class PaperTrailClient;
class PrinterQrCode;
class QGridLayout;
class QLabel;
class StationPreferences;

/// The printers installed on this computer, one printer code each in a grid of five columns. With
/// a job it prints the job on the printer pressed; without one, pressing a printer makes it the
/// station's default label printer (the one devices learn by scanning its code).
class PrintersListPage : public BaseScaffold
{
    Q_OBJECT
public:
    /// `appId` names this station in the printers' codes.
    PrintersListPage(const PageContext &context, LprService &lpr, StationPreferences &preferences,
                     PaperTrailClient &log, const QString &appId, const PrintingData &printingData,
                     QWidget *parent = nullptr);

    static constexpr int kColumns = 5;

    const PrintingData &printingData() const { return m_printingData; }
    QStringList printers() const { return m_printers; }
    QList<PrinterQrCode *> printerCodes() const { return m_codes; }

private:
    void loadPrinters();
    void printerPressed(const PrintingData &printer);
    void showPrinters();

    LprService &m_lpr;
    StationPreferences &m_preferences;
    PaperTrailClient &m_log;
    QString m_appId;
    PrintingData m_printingData;
    QStringList m_printers;
    QList<PrinterQrCode *> m_codes;
    QGridLayout *m_grid;
    QLabel *m_empty;
};
