/*
 * Shows a ship group's boxes as rows and marks them off as their codes are scanned, by wedge or in
 * a loop of scanner pages. Both ways mark through the flow's scan, word the result in answerFor
 * and call finish once every box is in. finish moves the group on and replaces the page, or leaves
 * it open so that the scan button can try again.
 */
#include "ui/binning/binning_out_page.h"

#include "ui/shell/route_names.h"
#include "core/workflow/operation_entity.h"
#include "ui/scan/scanner_request.h"
#include "ui/shell/app_bar.h"
#include "ui/scan/show_scanner_page.h"
#include "ui/shell/button_list.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/status_row.h"

#include <QPushButton>

namespace {

QPushButton *boxRow(const QString &code, const QString &bin, bool scanned)
{
    return scanned ? statusRow({code, bin}, QStringLiteral("scanned"), "good")
                   : statusRow({code, bin}, QStringLiteral("waiting for scan"), "waiting");
}

} // namespace

BinningOutPage::BinningOutPage(const PageContext &context, std::shared_ptr<BinningOutFlow> flow, QWidget *parent)
    : BaseScaffold(context, QString(), parent)
    , m_flow(std::move(flow))
    , m_scanButton(new QPushButton)
    , m_rows(new ButtonList)
{
    setObjectName(QStringLiteral("binningOutPage"));
    appBar()->setTitle(m_flow->title());
    m_scanButton->setObjectName(QStringLiteral("scanBoxesButton"));
    m_scanButton->setMinimumHeight(112);
    m_scanButton->setFocusPolicy(Qt::NoFocus);
    connect(m_scanButton, &QPushButton::clicked, this, [this] { scanLoop(); });
    contentLayout()->addWidget(m_scanButton);
    contentLayout()->addWidget(m_rows, 1);
    // The group's own items are shown at once; the rows are built again when the flow has found
    // the other boxes.
    showRows();
    runFlow(m_flow->findOtherBoxes(), [this] { showRows(); }, {}, m_flow);
}

void BinningOutPage::showRows()
{
    m_scanButton->setText(m_flow->scanButtonText());
    const ShipGroup &group = m_flow->group();
    QList<QPushButton *> rows;
    // Items of the group are known by their reference id and share the group's bin, while the
    // other boxes below have a barcode and a bin of their own.
    for (const ShipGroupItem &item : group.items)
        rows << boxRow(item.referenceId, group.bin, m_flow->isScanned(item.referenceId));
    for (const ProductBox &box : m_flow->otherBoxes()) {
        QPushButton *row = boxRow(box.barcode, box.bin, m_flow->isScanned(box.barcode));
        row->setProperty("otherBox", true);
        rows << row;
    }
    m_rows->setButtons(rows);
}

ScanAnswer BinningOutPage::takeScan(const ScanTicket &scan)
{
    if (isLoading())
        return ScanAnswer::refused(QStringLiteral("Wait: ") + appBar()->title() + QStringLiteral(" is busy"));
    if (m_flow->allScanned())
        return ScanAnswer::refused(QStringLiteral("Every box is scanned already"));
    // The scan marks the box before answerFor runs, so the rows and the count in the answer
    // already include it.
    const ScanAnswer answer = answerFor(scan.code, m_flow->scan(scan.code));
    if (answer.kind == ScanAnswer::Kind::Accepted && m_flow->allScanned())
        finish();
    return answer;
}

ScanAnswer BinningOutPage::answerFor(const QString &code, BinningOutFlow::Scan marked)
{
    switch (marked) {
    case BinningOutFlow::Scan::alreadyScanned: {
        const QString text = QStringLiteral("Box already was scanned");
        showInfoNotification(this, text);
        return ScanAnswer::refused(text);
    }
    case BinningOutFlow::Scan::noMatch:
        return ScanAnswer::refused(QStringLiteral("Not a box of ship group ") + m_flow->group().id);
    case BinningOutFlow::Scan::matched:
        break;
    }
    // The rows must be renewed first, because the answer takes its count from the scan button's
    // label: what follows the first '(' without the last character. A label ending in "(2/5)"
    // gives "2/5". The label needs some text after a '(', as chopped(1) must have a character to
    // drop.
    showRows();
    return ScanAnswer::accepted(QStringLiteral("Box '") + code + QStringLiteral("' scanned, ")
                                + m_scanButton->text().section(QLatin1Char('('), 1).chopped(1));
}

void BinningOutPage::scanLoop()
{
    if (isLoading())
        return;
    // Every box is in but moving the group on failed: the same button finishes what is left.
    if (m_flow->allScanned()) {
        finish();
        return;
    }
    scanNext();
}

void BinningOutPage::scanNext()
{
    // One scan after another until every box is in or the operator leaves the scanner.
    scanThen(navigator(), scans(), this, QStringLiteral("Scan boxes in bin"), [this](const QString &code) {
        // The flow's result is kept beside the answer because an unknown code and a repeated one
        // are both refused, yet only the repeated one ends the loop.
        const BinningOutFlow::Scan marked = m_flow->scan(code);
        const ScanAnswer answer = answerFor(code, marked);
        // A code that matches nothing simply reopens the scanner; one scanned before ends the loop.
        if (m_flow->allScanned())
            finish();
        else if (marked != BinningOutFlow::Scan::alreadyScanned)
            scanNext();
        return answer;
    });
}
void BinningOutPage::finish()
{
    // The button's label is copied for the try-again message. An outcome that is not done keeps
    // the page, and with every box still marked the next press reaches finish again through
    // scanLoop.
    runFlow(
        m_flow->finish(),
        [this, button = m_scanButton->text()](const OperationOutcome<ShipGroup> &outcome) {
            if (outcome.isDone())
                replaceBy(Routes::singleOperationPage, OperationEntity(outcome.record).toVariant());
            else
                showTryAgain(outcome.text(), button);
        },
        {}, m_flow);
}
