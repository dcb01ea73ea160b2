#include "ui/printing/printing_zpl_page.h"

#include "core/api/label_printer/lpr_printer_api.h"
#include "core/api/quillon/label_printer_info_api.h"
#include "core/settings/network_clients.h"
#include "core/station/station.h"
#include "ui/shell/dialogs.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

PrintingZplPage::PrintingZplPage(const PageContext &context, const QString &label, QWidget *parent)
    : BaseScaffold(context, QStringLiteral("Printing ZPL Label"), parent)
    , m_label(label)
    , m_printerBox(new QComboBox(this))
    , m_printButton(new QPushButton(this))
    , m_backButton(new QPushButton(QStringLiteral("Back"), this))
{
    setObjectName(QStringLiteral("printingZplPage"));
    m_printerBox->setObjectName(QStringLiteral("labelPrinterBox"));
    m_printButton->setObjectName(QStringLiteral("printOnButton"));
    m_backButton->setObjectName(QStringLiteral("backButton"));

    auto *caption = new QLabel(QStringLiteral("Label printer"), this);
    auto *column = new QVBoxLayout;
    column->setSpacing(24);
    column->addWidget(caption);
    column->addWidget(m_printerBox);
    column->addSpacing(16);
    column->addWidget(m_printButton);
    column->addWidget(m_backButton);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addLayout(column, 3);
    row->addStretch(1);
    contentLayout()->addStretch(1);
    contentLayout()->addLayout(row);
    contentLayout()->addStretch(2);

    connect(m_printerBox, &QComboBox::currentIndexChanged, this, &PrintingZplPage::choosePrinter);
    connect(m_printButton, &QPushButton::clicked, this, [this] { printLabel(); });
    connect(m_backButton, &QPushButton::clicked, this, [this] { leave(); });

    refresh();
    loadPrinters();
}

void PrintingZplPage::loadPrinters()
{
    LabelPrinterInfoApi &api = station().networkClients().labelPrinterInfoApi();
    runFlow(api.fetchLabelPrintersInfo(), [this](const QList<LabelPrinterInfo> &printers) { showPrinters(printers); },
            {}, &api);
}

void PrintingZplPage::showPrinters(const QList<LabelPrinterInfo> &printers)
{
    m_printers = printers;
    LprPrinterApi &printerApi = station().networkClients().lprPrinterApi();
    const QString address = printerApi.baseUrl();
    m_chosen = LabelPrinterInfo{};
    int chosenIndex = -1;
    for (int i = 0; i < m_printers.size(); ++i) {
        if (m_printers.at(i).serviceAddress == address) {
            m_chosen = m_printers.at(i);
            chosenIndex = i;
            break;
        }
    }
    if (!m_printers.isEmpty() && address.isEmpty()) {
        // No label printer used yet in this run: the site's first one it is.
        m_chosen = m_printers.constFirst();
        chosenIndex = 0;
        printerApi.init(m_chosen.serviceAddress, printerApi.location());
    }
    {
        const QSignalBlocker blocker(m_printerBox);
        m_printerBox->clear();
        for (const LabelPrinterInfo &printer : std::as_const(m_printers))
            m_printerBox->addItem(printer.name);
        m_printerBox->setCurrentIndex(chosenIndex);
    }
    refresh();
}

void PrintingZplPage::choosePrinter(int index)
{
    if (index < 0 || index >= m_printers.size())
        return;
    m_chosen = m_printers.at(index);
    LprPrinterApi &printerApi = station().networkClients().lprPrinterApi();
    printerApi.init(m_chosen.serviceAddress, printerApi.location());
    refresh();
}

void PrintingZplPage::refresh()
{
    m_printButton->setText(QStringLiteral("Print on ") + m_chosen.name);
}

void PrintingZplPage::printLabel()
{
    if (isLoading())
        return;
    LprPrinterApi &api = station().networkClients().lprPrinterApi();
    runFlow(
        api.printLabel(m_label),
        [this](const QString &) {
            showInfoNotification(this, QStringLiteral("Label was sent to print queue"));
            leave();
        },
        {}, &api);
}
