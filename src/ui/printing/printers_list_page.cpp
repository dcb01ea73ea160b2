#include "ui/printing/printers_list_page.h"

#include "core/network/paper_trail_client.h"
#include "ui/printing/installed_printers.h"
#include "core/printing/lpr_service.h"
#include "ui/printing/printer_qr_code.h"
#include "ui/shell/error_text.h"
#include "core/settings/network_clients.h"
#include "ui/shell/dialogs.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>

PrintersListPage::PrintersListPage(const PrintingData &printingData, QWidget *parent)
    : Page(QStringLiteral("Printers page"), parent)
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
    m_empty->hide();
    contentLayout()->addWidget(m_empty);
    contentLayout()->addWidget(scroll, 1);

    setLoading(true);
    loadPrinters();
}

QCoro::Task<> PrintersListPage::loadPrinters()
{
    QPointer<PrintersListPage> self(this);
    std::exception_ptr failure;
    QStringList printers;
    try {
        printers = co_await installedPrinters();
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
    m_printers = printers;
    PaperTrailClient::sendInfoMessageToPaperTrail(QStringLiteral("Printers: ") + m_printers.join(QStringLiteral(", ")));
    showPrinters();
}

void PrintersListPage::showPrinters()
{
    qDeleteAll(m_codes);
    m_codes.clear();
    const AppSettings &settings = NetworkClients::appSettings();
    for (int i = 0; i < m_printers.size(); ++i) {
        PrintingData record;
        record.appId = settings.appId;
        record.printer = m_printers.at(i);
        record.dataFormat = DataFormat::zpl;
        auto *code = new PrinterQrCode(record, record.printer == settings.printer.name,
                                       [this](const PrintingData &printer) { printerPressed(printer); });
        code->setQrSize(180);
        m_grid->addWidget(code, i / kColumns, i % kColumns, Qt::AlignTop);
        m_codes.append(code);
    }
    m_empty->setVisible(m_printers.isEmpty());
}

QCoro::Task<> PrintersListPage::printerPressed(PrintingData printer)
{
    if (isLoading())
        co_return;
    AppSettings &settings = NetworkClients::appSettings();
    if (m_printingData.data.isEmpty()) {
        settings.printer.name = printer.printer;
        for (PrinterQrCode *code : std::as_const(m_codes))
            code->setDefault(code->printingData().printer == printer.printer);
        co_return;
    }

    QPointer<PrintersListPage> self(this);
    setLoading(true);
    bool printed = false;
    std::exception_ptr failure;
    try {
        printed = co_await LprService::printData(printer.printer, m_printingData.data);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure && printed)
        settings.printer.name = printer.printer;
    if (!self)
        co_return;
    setLoading(false);
    if (failure) {
        showWarningNotification(this, errorText(failure));
        co_return;
    }
    if (!printed)
        showWarningNotification(this, QStringLiteral("Cannot print on ") + printer.printer);
    leave();
}
