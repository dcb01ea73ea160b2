/*
 * Lists the print queues of this computer as a grid of printer cards. The constructor builds the
 * widgets and starts the lookup, which answers later; showPrinters() then makes one card for each
 * name. What a press does depends on the page's job: without bytes the printer is just stored in
 * the preferences, with bytes the job is printed there and the page is left once the answer is in.
 */
#include "ui/printing/printers_list_page.h"

#include "core/network/paper_trail_client.h"
#include "core/printing/lpr_service.h"
#include "core/settings/station_preferences.h"
#include "ui/printing/installed_printers.h"
#include "ui/printing/printer_qr_code.h"
#include "ui/printing/printing_menu_step.h"
#include "ui/shell/dialogs.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The printer a job went out on becomes the station's label printer, also when the page is gone.
QCoro::Task<bool> printAndKeepPrinter(LprService &lpr, StationPreferences &preferences, QString printer,
                                      QByteArray data, QString what)
{
    // The coroutine keeps its own copies of the name, bytes and title across this wait, but holds
    // the two services by reference: they have to outlive it. If the call throws, the stored
    // printer stays as it was.
    const bool printed = co_await lpr.printData(printer, data, what);
    if (printed)
        preferences.setPrinterName(printer);
    co_return printed;
}

} // namespace

PrintersListPage::PrintersListPage(const PageContext &context, LprService &lpr, StationPreferences &preferences,
                                   PaperTrailClient &log, const QString &appId, const PrintingData &printingData,
                                   QWidget *parent)
    : BaseScaffold(context, QStringLiteral("Printers page"), parent)
    , m_lpr(lpr)
    , m_preferences(preferences)
    , m_log(log)
    , m_appId(appId)
    , m_printingData(printingData)
    , m_grid(new QGridLayout)
    , m_empty(new QLabel(this))
{
    setObjectName(QStringLiteral("printersListPage"));
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("printersGrid"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(16);
    // Equal stretch keeps a card column at a fifth of the width even when there are fewer than
    // five printers.
    for (int c = 0; c < kColumns; ++c)
        m_grid->setColumnStretch(c, 1);
    column->addLayout(m_grid);
    column->addStretch(1);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);

    m_empty->setObjectName(QStringLiteral("noPrinters"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setText(QStringLiteral("No printers are installed on this computer"));
    // Hidden until the lookup has answered, so the page does not report missing printers while the
    // question is still open.
    m_empty->hide();
    contentLayout()->addWidget(m_empty);
    contentLayout()->addWidget(scroll, 1);

    loadPrinters();
}

void PrintersListPage::loadPrinters()
{
    runFlow(installedPrinters(), [this](const QStringList &printers) {
        m_printers = printers;
        m_log.sendInfoMessageToPaperTrail(QStringLiteral("Printers: ") + m_printers.join(QStringLiteral(", ")));
        showPrinters();
    });
}

void PrintersListPage::showPrinters()
{
    // Deleting a card also takes it out of the grid, so the cells are free to be filled again from
    // the first one.
    qDeleteAll(m_codes);
    m_codes.clear();
    const QString chosen = m_preferences.printer().name;
    for (int i = 0; i < m_printers.size(); ++i) {
        PrintingData record;
        record.appId = m_appId;
        record.printer = m_printers.at(i);
        record.dataFormat = DataFormat::zpl;
        auto *code = new PrinterQrCode(record, record.printer == chosen,
                                       [this](const PrintingData &printer) { printerPressed(printer); });
        code->setQrSize(180);
        // Cards fill row by row: with five columns, index 7 lands in row 1, column 2, both counted
        // from zero.
        m_grid->addWidget(code, i / kColumns, i % kColumns, Qt::AlignTop);
        m_codes.append(code);
    }
    m_empty->setVisible(m_printers.isEmpty());
}

void PrintersListPage::printerPressed(const PrintingData &printer)
{
    // Without this check an impatient second press could start the same job again.
    if (isLoading())
        return;
    if (m_printingData.data.isEmpty()) {
        m_preferences.setPrinterName(printer.printer);
        // Every card is updated, so the former default loses its mark without a new lookup.
        for (PrinterQrCode *code : std::as_const(m_codes))
            code->setDefault(code->printingData().printer == printer.printer);
        return;
    }
    // The parameter refers to the pressed card's own record; the copy is what the later answer can
    // still use.
    const QString name = printer.printer;
    runFlow(printAndKeepPrinter(m_lpr, m_preferences, name, m_printingData.data, printJobTitle(m_printingData)),
            [this, name](bool printed) {
                if (!printed)
                    showWarningNotification(this, QStringLiteral("Cannot print on ") + name);
                // The page is left after a refusal too; the preferred printer is then unchanged.
                leave();
            });
}
