/*
 * Passes one print job on to the place where it can be printed. A short timer started by the
 * constructor calls route(), which lets printingMenuStep() choose: another page takes this one's
 * place, the job is printed through lpr, it goes over the message bus, or the scanner opens to
 * learn a printer first. Jobs handled here run as flows, and the page is left when they have
 * answered. The stored printer changes along the way: a scanned code sets it and a failed lpr job
 * clears it. The buttons open the PDF or ZPL page by hand.
 */
#include "ui/printing/printing_menu_page.h"

#include "core/messaging/amqp_client.h"
#include "core/platform/platform.h"
#include "core/printing/label_bytes.h"
#include "core/printing/lpr_service.h"
#include "core/base/error_text.h"
#include "ui/printing/printing_menu_step.h"
#include "core/settings/station_preferences.h"
#include "ui/scan/show_scanner_page.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A printer that refused the job or could not be reached is forgotten, also when the page is gone:
// the next label asks for a printer again.
QCoro::Task<bool> printOrForgetPrinter(LprService &lpr, StationPreferences &preferences, QString printer,
                                       QByteArray data, QString what)
{
    bool printed = false;
    try {
        printed = co_await lpr.printData(printer, data, what);
    } catch (...) {
        // The error is thrown on after the printer is forgotten, so the flow that awaits this
        // still learns what went wrong.
        preferences.forgetPrinter();
        throw;
    }
    // A refusal comes back as false and not as an exception, so it needs a check of its own.
    if (!printed)
        preferences.forgetPrinter();
    co_return printed;
}

// A device hands its job to the station that owns the printer: the tag sheet and the job itself.
QCoro::Task<> sendToStation(AmqpClient &bus, PrintingData job)
{
    // The sheet is awaited before the job is sent: if sending it throws, the job message does not
    // go out either.
    co_await bus.sendMessageWithTagsSheet(job.printer, job.appId, job.data);
    co_await bus.sendPrintingMessage(job);
}

} // namespace

PrintingMenuPage::PrintingMenuPage(const PageContext &context, LprService &lpr, AmqpClient &bus,
                                   StationPreferences &preferences, const Platform &platform,
                                   const PrintingData &printingData, QWidget *parent)
    : BaseScaffold(context, QStringLiteral("Printing Menu"), parent)
    , m_lpr(lpr)
    , m_bus(bus)
    , m_preferences(preferences)
    , m_platform(platform)
    , m_printingData(printingData)
    , m_networkPrinterButton(new QPushButton(QStringLiteral("Choose network printer"), this))
    , m_printButton(new QPushButton(QStringLiteral("Print"), this))
{
    setObjectName(QStringLiteral("printingMenuPage"));
    const bool pdf = m_printingData.dataFormat == DataFormat::pdf;
    m_networkPrinterButton->setObjectName(QStringLiteral("chooseNetworkPrinterButton"));
    // Exactly one of the two buttons is visible: this one for labels, the print button for a PDF.
    m_networkPrinterButton->setVisible(!pdf);
    m_printButton->setObjectName(QStringLiteral("printButton"));
    m_printButton->setVisible(pdf);

    auto *column = new QVBoxLayout;
    column->setSpacing(24);
    column->addWidget(m_networkPrinterButton);
    column->addWidget(m_printButton);
    contentLayout()->addStretch(1);
    auto *row = new QHBoxLayout;
    // Stretches of 1, 2 and 1 give the buttons the middle half of the width.
    row->addStretch(1);
    row->addLayout(column, 2);
    row->addStretch(1);
    contentLayout()->addLayout(row);
    contentLayout()->addStretch(2);

    connect(m_networkPrinterButton, &QPushButton::clicked, this, &PrintingMenuPage::openZplPage);
    connect(m_printButton, &QPushButton::clicked, this, &PrintingMenuPage::openPdfPreview);
    // With the page as the timer's context, the call is dropped if the page is deleted before the
    // delay is over.
    QTimer::singleShot(kRouteDelayMs, this, [this] { route(); });
}

void PrintingMenuPage::openPdfPreview()
{
    // The preview gets the bare PDF bytes; the job's printer, station and description are not
    // passed on.
    [[maybe_unused]] auto replacing = navigator().replace(this, Routes::printingPage, m_printingData.data);
}

void PrintingMenuPage::openZplPage()
{
    [[maybe_unused]] auto replacing = navigator().replace(this, Routes::printingZplPage, labelText(m_printingData.data));
}

void PrintingMenuPage::route()
{
    // The page may already have been covered or left in the 30 ms; then the job is not ours to route.
    if (navigator().currentPage() != this)
        return;
    switch (printingMenuStep(m_printingData, m_platform.isMobile())) {
    case PrintingMenuStep::pdfPreview:
        openPdfPreview();
        return;
    case PrintingMenuStep::choosePrinter: {
        // The list gets the whole record, because it prints the job itself and needs the bytes and
        // the title.
        [[maybe_unused]] auto replacing = navigator().replace(this, Routes::printersListPage, m_printingData);
        return;
    }
    case PrintingMenuStep::printWithLpr:
        printWithLpr();
        return;
    case PrintingMenuStep::sendToStation:
        // This step is chosen when the job already names its station, so the record goes out as it
        // is.
        sentPrintDataToStationViaRabbit(m_printingData);
        return;
    case PrintingMenuStep::scanPrinterCode:
        scanPrinterCode();
        return;
    }
}

void PrintingMenuPage::printWithLpr()
{
    const QString printer = m_printingData.printer;
    runFlow(printOrForgetPrinter(m_lpr, m_preferences, printer, m_printingData.data, printJobTitle(m_printingData)),
            [this, printer](bool printed) {
                if (!printed)
                    showWarningNotification(this, QStringLiteral("Cannot print on ") + printer);
                leave();
            });
}

void PrintingMenuPage::scanPrinterCode()
{
    scanThen(navigator(), scans(), this, QStringLiteral("Scan QR Code to Print"), [this](const QString &code) {
        PrintingData scanned;
        try {
            scanned = PrintingData::fromString(code);
        } catch (...) {
            // Something other than a printer code was in front of the camera.
            const QString text = errorText(std::current_exception());
            // Nothing has been stored at this point, so a wrong code leaves the known printer and
            // station untouched.
            showWarningNotification(this, text);
            return ScanAnswer::refused(text);
        }
        // Stored before the job is looked at: the scan also serves to choose a printer when there
        // is nothing to print.
        m_preferences.setPrinter(PrinterSettings{scanned.printer, scanned.appId});
        const PrintingData job = jobForScannedPrinter(m_printingData, scanned);
        if (!job.data.isEmpty()) {
            sentPrintDataToStationViaRabbit(job);
            // The scan is accepted as soon as sending has started; this answer does not say that
            // the station received the job.
            return ScanAnswer::accepted(QStringLiteral("Printer ") + scanned.printer + QStringLiteral(" of station ")
                                        + scanned.appId);
        }
        // A job without bytes ends here: choosing the printer was all there was to do.
        const QString text = QStringLiteral("Set default printer: ") + scanned.printer;
        showInfoNotification(this, text);
        leave();
        return ScanAnswer::accepted(text);
    });
}

void PrintingMenuPage::sentPrintDataToStationViaRabbit(const PrintingData &job)
{
    // sendToStation() takes the job by value. That matters for scanPrinterCode(), whose job is a
    // local variable that is gone before the sending ends.
    runFlow(sendToStation(m_bus, job), [this] { leave(); });
}
