/*
 * Lets the operator pick a network label printer and sends it the label text the page was given.
 * The constructor builds the widgets and asks the flow for the printers, whose arrival fills the
 * box and selects the one the flow names as current. A pick updates both m_chosen and the flow;
 * the flow has to be told, because printing passes it only the text. Either result goes to the
 * follower, but only success leaves the page.
 */
#include "ui/printing/printing_zpl_page.h"

#include "core/printing/print_job_follower.h"
#include "core/workflow/printing_zpl_flow.h"
#include "ui/shell/dialogs.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

PrintingZplPage::PrintingZplPage(const PageContext &context, std::shared_ptr<PrintingZplFlow> flow,
                                 PrintJobFollower &follower, const QString &label, QWidget *parent)
    : BaseScaffold(context, QStringLiteral("Printing ZPL Label"), parent)
    , m_flow(std::move(flow))
    , m_follower(follower)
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
    runFlow(m_flow->fetchLabelPrintersInfo(),
            [this](const QList<LabelPrinterInfo> &printers) { showPrinters(printers); }, {},
            m_flow);
}

void PrintingZplPage::showPrinters(const QList<LabelPrinterInfo> &printers)
{
    m_printers = printers;
    const qsizetype chosenIndex = m_flow->currentPrinterIn(m_printers);
    // A negative index means that no listed printer is the current one: m_chosen becomes a default
    // record, and the same index below leaves the box without a selection.
    m_chosen = chosenIndex < 0 ? LabelPrinterInfo{} : m_printers.at(chosenIndex);
    {
        // Adding the first item to an empty box selects it and emits currentIndexChanged.
        // Unblocked, that would reach choosePrinter and overwrite the flow's choice with the first
        // printer of the list.
        const QSignalBlocker blocker(m_printerBox);
        m_printerBox->clear();
        for (const LabelPrinterInfo &printer : std::as_const(m_printers))
            m_printerBox->addItem(printer.name);
        m_printerBox->setCurrentIndex(int(chosenIndex));
    }
    refresh();
}

void PrintingZplPage::choosePrinter(int index)
{
    // An index of -1 means that nothing is selected; the earlier choice then stays. Valid rows
    // match m_printers because the box is filled in the list's order.
    if (index < 0 || index >= m_printers.size())
        return;
    m_chosen = m_printers.at(index);
    m_flow->choose(m_chosen);
    refresh();
}

void PrintingZplPage::refresh()
{
    m_printButton->setText(QStringLiteral("Print on ") + m_chosen.name);
}

// The printer's name is copied before the request starts, so the follower is given the name chosen
// at the click even if the box changes before the answer comes.
void PrintingZplPage::printLabel()
{
    if (isLoading())
        return;
    // The label printer's answer is its confirmation: it goes to the print journal as it is.
    const QString printer = m_chosen.name;
    runFlow(
        m_flow->printLabel(m_label),
        [this, printer](const QString &answer) {
            m_follower.answered(printer, QStringLiteral("ZPL label"), true, answer);
            showInfoNotification(this, QStringLiteral("Label was sent to print queue"));
            leave();
        },
        [this, printer](const QString &text, const std::exception_ptr &) {
            m_follower.answered(printer, QStringLiteral("ZPL label"), false, text);
            showWarningNotification(this, text);
        },
        m_flow);
}
