#include "ui/scan/check_barcode_or_qr_code_page.h"

#include "core/data/iso_date_time.h"
#include "ui/scan/show_scanner_page.h"
#include "ui/shell/app_bar.h"
#include "ui/shell/content_button.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"
#include "ui/shell/preview_image.h"
#include "ui/shell/route_names.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kCandidatePreviewHeight = 150;

struct RouteTo {
    QString route;
    QVariant argument;
};

template<class Argument> RouteTo routeTo(RouteName<Argument> route, const ScanFound &found)
{
    return {QString(route), routeArgument(std::get<Argument>(found.entity))};
}

/// The page that does the work a scan found.
RouteTo routeOf(const ScanFound &found)
{
    switch (found.work) {
    case ScanFound::Work::Operation:
        return routeTo(Routes::singleOperationPage, found);
    case ScanFound::Work::UvCoating:
        return routeTo(Routes::uvCoaterPage, found);
    case ScanFound::Work::PressSheetBoxing:
        return routeTo(Routes::pressSheetBoxingPage, found);
    case ScanFound::Work::Bin:
        return routeTo(Routes::binInfoPage, found);
    case ScanFound::Work::BinningOut:
        return routeTo(Routes::binningOutPage, found);
    case ScanFound::Work::Shipping:
        return routeTo(Routes::shippingMenuPage, found);
    case ScanFound::Work::PhantomBoxes:
        return routeTo(Routes::phantomBoxPage, found);
    case ScanFound::Work::Tag:
        return routeTo(Routes::tagInfoPage, found);
    case ScanFound::Work::PackerTable:
        return routeTo(Routes::packerTableInfoPage, found);
    }
    Q_UNREACHABLE();
}

/// The dispatcher's work, holding the dispatcher until it has ended: a page that goes before then
/// leaves it to finish unread.
QCoro::Task<ScanOutcome> heldBy([[maybe_unused]] std::shared_ptr<ScanDispatcher> dispatcher, QCoro::Task<ScanOutcome> work)
{
    co_return co_await std::move(work);
}

/// What the journal calls the page a scan opened: its app bar's title (its name when it has none).
QString titleOf(const QWidget *page)
{
    if (const auto *withBar = qobject_cast<const Page *>(page))
        return withBar->appBar()->title().trimmed();
    return page ? page->objectName() : QString();
}

} // namespace

CheckBarcodeOrQrCodePage::CheckBarcodeOrQrCodePage(const PageContext &context, const QString &barcode,
                                                   QNetworkAccessManager &transport, QWidget *parent)
    : CheckBarcodeOrQrCodePage(context, barcode, opening(context.scans, barcode), transport, parent)
{
}

CheckBarcodeOrQrCodePage::Opening CheckBarcodeOrQrCodePage::opening(ScanRouter &scans, const QString &barcode)
{
    // Taken up while the router still routes it: the scan this page is opened for. Its lookups go
    // out before the page is built and shown, so that the operator waits for the answers alone;
    // what they found is taken up once the page is on the stack.
    Opening opening;
    if (barcode.isEmpty())
        return opening;
    opening.scan = scans.routed(barcode);
    if (scans.signedIn())
        opening.lookups = sendLookups(scans, opening.scan);
    return opening;
}

CheckBarcodeOrQrCodePage::Lookups CheckBarcodeOrQrCodePage::sendLookups(ScanRouter &scans, const ScanTicket &scan)
{
    Lookups lookups;
    lookups.dispatcher = scans.dispatcher(scan);
    lookups.work.emplace(heldBy(lookups.dispatcher, lookups.dispatcher->dispatch(scan.code)));
    return lookups;
}

CheckBarcodeOrQrCodePage::CheckBarcodeOrQrCodePage(const PageContext &context, const QString &barcode, Opening opening,
                                                   QNetworkAccessManager &transport, QWidget *parent)
    : Page(context, QStringLiteral("Check barcode or Qr code"), parent)
    , m_barcode(barcode)
    , m_transport(transport)
    , m_scan(opening.scan)
    , m_dispatcher(std::move(opening.lookups.dispatcher))
    , m_dispatch(std::move(opening.lookups.work))
    , m_statusLabel(new QLabel)
    , m_scroll(new QScrollArea)
    , m_buttons(new QVBoxLayout)
{
    setObjectName(QStringLiteral("checkBarcodeOrQrCodePage"));
    m_statusLabel->setObjectName(QStringLiteral("scanStatus"));
    m_statusLabel->setAlignment(Qt::AlignCenter);
    m_statusLabel->setWordWrap(true);
    QFont font = m_statusLabel->font();
    font.setPointSize(30);
    m_statusLabel->setFont(font);
    contentLayout()->addWidget(m_statusLabel);

    auto *body = new QWidget;
    body->setLayout(m_buttons);
    m_buttons->setSpacing(12);
    m_buttons->addStretch(1);
    m_scroll->setWidget(body);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVisible(false);
    contentLayout()->addWidget(m_scroll, 1);
    contentLayout()->addStretch(0);

    setStatus(QString());
    setLoading(true);
    // What the lookups found (or, without a code, the scanner page) is taken up once the page is on
    // the stack, so that it can replace itself.
    QTimer::singleShot(0, this, &CheckBarcodeOrQrCodePage::start);
}

QString CheckBarcodeOrQrCodePage::statusText() const
{
    return m_status.isEmpty() ? QStringLiteral("Waiting") : m_status;
}

void CheckBarcodeOrQrCodePage::setStatus(const QString &text)
{
    m_status = text;
    m_statusLabel->setText(statusText());
}

void CheckBarcodeOrQrCodePage::start()
{
    if (m_dispatch) {
        followDispatch();
        return;
    }
    // Without an operator every lookup would go out with no token and come back as missing rights.
    if (!scans().signedIn()) {
        const QString text = QStringLiteral("Sign in first");
        showWarningNotification(this, text);
        leave();
        settleScan(ScanJournalEntry::Outcome::Failed, text);
        return;
    }
    QCoro::connect(showScannerPage(navigator(), QStringLiteral("Scan Qr or barcode"), true), this,
                   [this](const std::optional<ScannedCode> &read) {
                       if (!read || read->code.isEmpty()) {
                           leave();
                           return;
                       }
                       // The scanner page handed its scan on to this page; a code without one is recorded now.
                       const ScanJournalEntry::Source source =
                           read->fromCamera ? ScanJournalEntry::Source::Camera : ScanJournalEntry::Source::Scanner;
                       startDispatch(read->scanId != 0 ? ScanTicket{read->scanId, read->code, source}
                                                       : scans().routed(read->code));
                       followDispatch();
                   });
}

void CheckBarcodeOrQrCodePage::startDispatch(const ScanTicket &scan)
{
    m_scan = scan;
    Lookups lookups = sendLookups(scans(), scan);
    m_dispatcher = std::move(lookups.dispatcher);
    m_dispatch = std::move(lookups.work);
}

void CheckBarcodeOrQrCodePage::followDispatch()
{
    QCoro::Task<ScanOutcome> dispatch = std::move(*m_dispatch);
    m_dispatch.reset();
    runFlow(std::move(dispatch), [this](const ScanOutcome &outcome) { apply(outcome); },
            [this](const QString &text, const std::exception_ptr &) {
                showWarningNotification(this, text);
                settleScan(ScanJournalEntry::Outcome::Failed, text);
            });
}

void CheckBarcodeOrQrCodePage::settleScan(ScanJournalEntry::Outcome outcome, const QString &text)
{
    if (m_scan.id != 0)
        scans().settle(m_scan.id, outcome, text);
}

void CheckBarcodeOrQrCodePage::choose(const ScanCandidate &candidate)
{
    runFlow(m_dispatcher->choose(candidate), [this](const ScanOutcome &outcome) { apply(outcome); }, {}, m_dispatcher);
}

bool CheckBarcodeOrQrCodePage::replaceWith(const QString &route, const QVariant &argument)
{
    // The target page takes this page's place; a target that cannot be built is reported instead.
    try {
        // Ends when the target leaves; this page is gone by then.
        [[maybe_unused]] auto replacing = navigator().replace(this, route, argument);
        return true;
    } catch (const std::exception &error) {
        const QString text = QStringLiteral("Cannot open ") + route + QStringLiteral(": ") + QString::fromUtf8(error.what());
        showWarningNotification(this, text);
        leave();
        settleScan(ScanJournalEntry::Outcome::Failed, text);
        return false;
    }
}

void CheckBarcodeOrQrCodePage::apply(const ScanOutcome &outcome)
{
    // The journal hears of the outcome once the navigator shows what follows it, so that the app
    // bar that flashes is the one in front.
    switch (outcome.kind) {
    case ScanOutcome::Kind::Found: {
        const RouteTo target = routeOf(*outcome.found);
        Navigator &nav = navigator();
        if (replaceWith(target.route, target.argument))
            // The page built last is the one that took this page's place.
            settleScan(ScanJournalEntry::Outcome::Opened, titleOf(nav.widget(nav.count() - 1)));
        return;
    }
    case ScanOutcome::Kind::Close:
        leave();
        // A web link is never looked up.
        settleScan(ScanJournalEntry::Outcome::NotFound, QStringLiteral("A web link, not looked up"));
        return;
    case ScanOutcome::Kind::NotFound:
    case ScanOutcome::Kind::NotChecked:
        showWarningNotification(this, outcome.message);
        leave();
        settleScan(outcome.kind == ScanOutcome::Kind::NotFound ? ScanJournalEntry::Outcome::NotFound
                                                               : ScanJournalEntry::Outcome::Failed,
                   outcome.message);
        return;
    case ScanOutcome::Kind::Stopped: {
        setStatus(outcome.message);
        setLoading(false);
        [[maybe_unused]] auto dialog = Dialogs::showWarningDialog(this, outcome.message);
        settleScan(ScanJournalEntry::Outcome::Failed, outcome.message);
        return;
    }
    case ScanOutcome::Kind::Candidates:
        setStatus(QStringLiteral("Choose entity"));
        setLoading(false);
        showCandidates(outcome.candidates);
        settleScan(ScanJournalEntry::Outcome::Opened, QStringLiteral("Choose entity"));
        return;
    case ScanOutcome::Kind::SignedIn:
        if (!outcome.message.isEmpty())
            showWarningNotification(this, outcome.message);
        showInfoNotification(this, QStringLiteral("Success"));
        leave();
        settleScan(ScanJournalEntry::Outcome::Done, QStringLiteral("Success: another station signed in"));
        return;
    case ScanOutcome::Kind::SignInFailed: {
        setStatus(outcome.message);
        [[maybe_unused]] auto dialog =
            Dialogs::showWarningDialog(this, QStringLiteral("Auth failed: ") + outcome.message);
        setLoading(false);
        settleScan(ScanJournalEntry::Outcome::Failed, QStringLiteral("Auth failed: ") + outcome.message);
        return;
    }
    }
}

void CheckBarcodeOrQrCodePage::showCandidates(const QList<ScanCandidate> &candidates)
{
    m_candidates = candidates;
    for (const ScanCandidate &candidate : candidates)
        m_buttons->insertWidget(m_buttons->count() - 1, candidateButton(candidate));
    m_scroll->setVisible(true);
}

QWidget *CheckBarcodeOrQrCodePage::candidateButton(const ScanCandidate &candidate)
{
    // As tall as its lines and its picture need, also once the picture has come in.
    auto *button = new ContentButton;
    button->setObjectName(QStringLiteral("candidateButton"));
    button->setAccessibleName(candidate.title());
    button->column()->setContentsMargins(20, 12, 20, 12);
    button->column()->setSpacing(6);
    button->addLine(candidate.title(), "candidateTitle");
    if (candidate.kind == ScanCandidate::Kind::PressSheet) {
        auto *preview = new PreviewImage(m_transport, kCandidatePreviewHeight);
        preview->setObjectName(QStringLiteral("candidatePreview"));
        // A tap on the picture chooses the candidate like a tap anywhere else on its button.
        preview->setAttribute(Qt::WA_TransparentForMouseEvents);
        button->column()->addWidget(preview);
        preview->setUrl(candidate.pressSheet.frontPreview());
    }
    button->addLine(expiryLine(candidate.expiresAt()), "candidateExpiry");
    connect(button, &QPushButton::clicked, this, [this, candidate] { choose(candidate); });
    return button;
}
