/*
 * Asks for the binning of some product boxes to be started, checks a scanned code against their
 * bin and then gives way to the bin's page. Button and wedge scans both end in checkBinCode, which
 * needs a started flow, so each path runs start first when the flow is not started and hands over
 * the rest as its continuation. m_done marks that the boxes are placed or the binning was taken
 * back; from then on Back just leaves and wedge scans are refused.
 */
#include "ui/binning/binning_in_page.h"

#include "ui/shell/route_names.h"
#include "ui/scan/scanner_request.h"
#include "ui/shell/app_bar.h"
#include "ui/scan/show_scanner_page.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The base class is built before m_flow, so flow still holds its boxes when the title is read from
// it; the move comes after.
BinningInPage::BinningInPage(const PageContext &context, std::shared_ptr<BinningInFlow> flow, QWidget *parent)
    : BaseScaffold(context, BinningInFlow::title(flow->boxes()), parent)
    , m_flow(std::move(flow))
    , m_instruction(new QLabel)
    , m_scanButton(new QPushButton)
{
    setObjectName(QStringLiteral("binningInPage"));
    m_instruction->setObjectName(QStringLiteral("binInstruction"));
    m_instruction->setAlignment(Qt::AlignCenter);
    m_instruction->setWordWrap(true);
    m_scanButton->setObjectName(QStringLiteral("scanBinButton"));
    m_scanButton->setMinimumHeight(112);
    m_scanButton->setFocusPolicy(Qt::NoFocus);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelBinningButton"));
    cancel->setMinimumHeight(96);
    cancel->setFocusPolicy(Qt::NoFocus);
    contentLayout()->addWidget(m_instruction, 1);
    contentLayout()->addWidget(m_scanButton);
    contentLayout()->addWidget(cancel);
    connect(m_scanButton, &QPushButton::clicked, this, [this] { scanBin(); });
    connect(cancel, &QPushButton::clicked, this, [this] { revert(); });
    // Leaving before the boxes are placed takes their binning back.
    disconnect(appBar(), &AppBar::backRequested, this, nullptr);
    // m_done is read at the moment of the click, so the same connection serves before and after
    // the placing.
    connect(appBar(), &AppBar::backRequested, this, [this] {
        if (m_done)
            leave();
        else
            revert();
    });
    showBoxes();
    start();
}

void BinningInPage::start(std::function<void()> then)
{
    // showBoxes runs before the continuation because that may already replace this page. On
    // failure the continuation is dropped, so a code scanned before the start has to be scanned
    // again.
    runFlow(
        m_flow->start(),
        [this, then = std::move(then)] {
            showBoxes();
            if (then)
                then();
        },
        [this](const QString &text, const std::exception_ptr &failure) {
            // Every start may have gone through before the bin could be fetched: the boxes are
            // shown as the flow holds them now, the order every later message uses.
            showBoxes();
            // The label is read after showBoxes has renewed it, so the message names the button as
            // the operator now sees it.
            tryAgainOn(m_scanButton->text())(text, failure);
        },
        m_flow);
}

void BinningInPage::showBoxes()
{
    const QList<ProductBox> &boxes = m_flow->boxes();
    appBar()->setTitle(BinningInFlow::title(boxes));
    m_instruction->setText(BinningInFlow::instruction(boxes));
    m_scanButton->setText(BinningInFlow::scanTitle(boxes));
}

ScanAnswer BinningInPage::takeScan(const ScanTicket &scan)
{
    if (m_done)
        return ScanAnswer::refused(QStringLiteral("The boxes are placed already"));
    if (isLoading())
        return ScanAnswer::refused(QStringLiteral("Wait: ") + appBar()->title() + QStringLiteral(" is busy"));
    // Only a started flow gives a verdict at once. Otherwise the answer below just confirms the
    // reading, and checkBinCode reports right or wrong later through its notification, its return
    // value being dropped.
    if (m_flow->isStarted())
        return checkBinCode(scan.code);
    // The bin is known only once the binning has started: the page checks the code then.
    start([this, code = scan.code] { checkBinCode(code); });
    return ScanAnswer::accepted(QStringLiteral("Bin code read; starting the binning first"));
}

void BinningInPage::scanBin()
{
    if (isLoading())
        return;
    if (!m_flow->isStarted()) {
        // Passing scanBin itself as the continuation lets one press finish the start and then go
        // on to the scanner.
        start([this] { scanBin(); });
        return;
    }
    scanThen(navigator(), scans(), this, BinningInFlow::scanTitle(m_flow->boxes()),
             [this](const QString &code) { return checkBinCode(code); });
}

ScanAnswer BinningInPage::checkBinCode(const QString &code)
{
    const QList<ProductBox> &boxes = m_flow->boxes();
    const QString bins = BinningInFlow::binNames(boxes);
    switch (m_flow->checkBinCode(code)) {
    case BinningInFlow::BinScan::accepted: {
        const QString text =
            QStringLiteral("Box '") + BinningInFlow::boxCodes(boxes) + QStringLiteral("' in bin '") + bins + QLatin1Char('\'');
        showInfoNotification(this, text);
        m_done = true;
        // The target bin is dereferenced without a test, so the flow must have one whenever it
        // accepts a code.
        replaceBy(Routes::binInfoPage, QVariant::fromValue(*m_flow->targetBin()));
        return ScanAnswer::accepted(text);
    }
    case BinningInFlow::BinScan::wrongBin:
        break;
    }
    // Nothing changes in the page's state here, so another scan can follow. Code A2 for boxes
    // meant for A1 reads "Wrong bin 'A2', Scan bin 'A1'".
    const QString text = QStringLiteral("Wrong bin '") + code + QStringLiteral("', Scan bin '") + bins + QLatin1Char('\'');
    showWarningNotification(this, text);
    return ScanAnswer::refused(text);
}

void BinningInPage::revert()
{
    if (isLoading())
        return;
    runFlow(m_flow->revert(), [this](const QStringList &failures) {
        m_done = true;
        // The navigator is fetched before leaving and carries the warning, since this page is on
        // its way out by then. Failures are reported but do not keep the page open.
        Navigator &nav = navigator();
        leave();
        if (!failures.isEmpty())
            showWarningNotification(&nav, QStringLiteral("Binning not taken back: ") + failures.join(QStringLiteral("; ")));
    });
}
