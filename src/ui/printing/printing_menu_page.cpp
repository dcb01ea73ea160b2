#include "ui/printing/printing_menu_page.h"

#include "core/messaging/amqp_client.h"
#include "core/platform/platform.h"
#include "core/printing/label_bytes.h"
#include "core/printing/lpr_service.h"
#include "ui/shell/error_text.h"
#include "ui/printing/printing_menu_step.h"
#include "core/settings/network_clients.h"
#include "ui/shell/apps_routers.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"

#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

PrintingMenuPage::PrintingMenuPage(const PrintingData &printingData, QWidget *parent)
    : Page(QStringLiteral("Printing Menu"), parent)
    , m_printingData(printingData)
    , m_networkPrinterButton(new QPushButton(QStringLiteral("Choose network printer"), this))
    , m_printButton(new QPushButton(QStringLiteral("Print"), this))
{
    setObjectName(QStringLiteral("printingMenuPage"));
    const bool pdf = m_printingData.dataFormat == DataFormat::pdf;
    m_networkPrinterButton->setObjectName(QStringLiteral("chooseNetworkPrinterButton"));
    m_networkPrinterButton->setVisible(!pdf);
    m_printButton->setObjectName(QStringLiteral("printButton"));
    m_printButton->setVisible(pdf);

    auto *column = new QVBoxLayout;
    column->setSpacing(24);
    column->addWidget(m_networkPrinterButton);
    column->addWidget(m_printButton);
    contentLayout()->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addLayout(column, 2);
    row->addStretch(1);
    contentLayout()->addLayout(row);
    contentLayout()->addStretch(2);

    connect(m_networkPrinterButton, &QPushButton::clicked, this, &PrintingMenuPage::openZplPage);
    connect(m_printButton, &QPushButton::clicked, this, &PrintingMenuPage::openPdfPreview);
    QTimer::singleShot(kRouteDelayMs, this, [this] { route(); });
}

void PrintingMenuPage::openPdfPreview()
{
    if (Navigator *navigator = NavigationService::navigatorKey())
        navigator->replace(QStringLiteral("printingPage"), m_printingData.data);
}

void PrintingMenuPage::openZplPage()
{
    if (Navigator *navigator = NavigationService::navigatorKey())
        navigator->replace(QStringLiteral("printingZplPage"), labelText(m_printingData.data));
}

QCoro::Task<> PrintingMenuPage::route()
{
    // The page may already have been covered or left in the 30 ms; then the job is not ours to route.
    Navigator *navigator = NavigationService::navigatorKey();
    if (!navigator || navigator->currentPage() != this)
        co_return;
    switch (printingMenuStep(m_printingData, Platform::current().isMobile())) {
    case PrintingMenuStep::pdfPreview:
        openPdfPreview();
        co_return;
    case PrintingMenuStep::choosePrinter:
        navigator->replace(QStringLiteral("printersListPage"), QVariant::fromValue(m_printingData));
        co_return;
    case PrintingMenuStep::printWithLpr:
        co_await printWithLpr();
        co_return;
    case PrintingMenuStep::sendToStation:
        co_await sentPrintDataToStationViaRabbit(m_printingData);
        co_return;
    case PrintingMenuStep::scanPrinterCode:
        co_await scanPrinterCode();
        co_return;
    }
}

QCoro::Task<> PrintingMenuPage::printWithLpr()
{
    QPointer<PrintingMenuPage> self(this);
    const QString printer = m_printingData.printer;
    setLoading(true);
    bool printed = false;
    std::exception_ptr failure;
    try {
        printed = co_await LprService::printData(printer, m_printingData.data);
    } catch (...) {
        failure = std::current_exception();
    }
    // The printer refused the job or could not be reached: the next label asks for a printer again.
    if (failure || !printed)
        NetworkClients::appSettings().printer.name.clear();
    if (!self)
        co_return;
    setLoading(false);
    if (failure) {
        showWarningNotification(this, errorText(failure));
        co_return;
    }
    if (!printed)
        showWarningNotification(this, QStringLiteral("Cannot print on ") + printer);
    leave();
}

QCoro::Task<> PrintingMenuPage::scanPrinterCode()
{
    QPointer<PrintingMenuPage> self(this);
    std::optional<QString> code;
    try {
        code = co_await AppsRouters::showScannerPage(this, QStringLiteral("Scan QR Code to Print"));
    } catch (...) {
        if (self)
            showWarningNotification(this, errorText(std::current_exception()));
        co_return;
    }
    if (!self || !code || code->isEmpty())
        co_return;

    PrintingData scanned;
    try {
        scanned = PrintingData::fromString(*code);
    } catch (...) {
        // Something other than a printer code was in front of the camera.
        showWarningNotification(this, errorText(std::current_exception()));
        co_return;
    }
    PrinterSettings &printerSettings = NetworkClients::appSettings().printer;
    printerSettings.name = scanned.printer;
    printerSettings.appIdForPrint = scanned.appId;
    const PrintingData job = jobForScannedPrinter(m_printingData, scanned);
    if (!job.data.isEmpty()) {
        co_await sentPrintDataToStationViaRabbit(job);
        co_return;
    }
    showInfoNotification(this, QStringLiteral("Set default printer: ") + scanned.printer);
    leave();
}

QCoro::Task<> PrintingMenuPage::sentPrintDataToStationViaRabbit(PrintingData job)
{
    QPointer<PrintingMenuPage> self(this);
    setLoading(true);
    std::exception_ptr failure;
    try {
        co_await AmqpClient::sendMessageWithTagsSheet(job.printer, job.appId, job.data);
        co_await AmqpClient::sendPrintingMessage(job);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    setLoading(false);
    if (failure) {
        showWarningNotification(this, errorText(failure));
        co_return;
    }
    leave();
}
