#pragma once

#include "core/data/label_printer_info.h"
#include "ui/shell/base_scaffold.h"

#include <QList>

#include <memory>

class PrintJobFollower;
class PrintingZplFlow;
class QComboBox;
class QLabel;
class QPushButton;

/// Sends a label to one of the site's network label printers through the label-printer service.
/// The printer chosen here stays the station's label printer for the rest of the run.
class PrintingZplPage : public BaseScaffold
{
    Q_OBJECT
public:
    PrintingZplPage(const PageContext &context, std::shared_ptr<PrintingZplFlow> flow, PrintJobFollower &follower,
                    const QString &label, QWidget *parent = nullptr);

    QList<LabelPrinterInfo> printers() const { return m_printers; }
    const LabelPrinterInfo &chosenPrinter() const { return m_chosen; }

private:
    void loadPrinters();
    void showPrinters(const QList<LabelPrinterInfo> &printers);
    void printLabel();
    void choosePrinter(int index);
    void refresh();

    std::shared_ptr<PrintingZplFlow> m_flow;
    PrintJobFollower &m_follower;
    QString m_label;
    QList<LabelPrinterInfo> m_printers;
    LabelPrinterInfo m_chosen;
    QComboBox *m_printerBox;
    QPushButton *m_printButton;
    QPushButton *m_backButton;
};
