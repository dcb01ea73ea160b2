#pragma once

#include "core/data/printing_data.h"
#include "ui/shell/base_scaffold.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

class PrinterQrCode;
class QGridLayout;
class QLabel;

/// The printers installed on this computer, one printer code each in a grid of five columns. With
/// a job it prints the job on the printer pressed; without one, pressing a printer makes it the
/// station's default label printer (the one devices learn by scanning its code).
class PrintersListPage : public BaseScaffold
{
    Q_OBJECT
public:
    PrintersListPage(const PageContext &context, const PrintingData &printingData, QWidget *parent = nullptr);

    static constexpr int kColumns = 5;

    const PrintingData &printingData() const { return m_printingData; }
    QStringList printers() const { return m_printers; }
    QList<PrinterQrCode *> printerCodes() const { return m_codes; }

private:
    void loadPrinters();
    void printerPressed(const PrintingData &printer);
    void showPrinters();

    PrintingData m_printingData;
    QStringList m_printers;
    QList<PrinterQrCode *> m_codes;
    QGridLayout *m_grid;
    QLabel *m_empty;
};
