/*
 * Follows one scan at a time, from the journal's entryAdded until something settles or claims it.
 * The pending id is the shared state: the handlers for routes, banners and the deadline act only
 * while it is set, and the first of them to settle the scan clears it. The flashes for good and
 * bad feedback run apart from this and need no pending scan.
 */
#include "ui/shell/scan_outcome_watcher.h"

#include "core/station/scan_feedback.h"
#include "ui/shell/app_bar.h"
#include "ui/shell/navigator.h"
#include "ui/shell/overlay_host.h"
#include "ui/shell/page.h"
#include "ui/shell/route_names.h"

ScanOutcomeWatcher::ScanOutcomeWatcher(Navigator &navigator, ScanJournal &journal, ScanFeedback &feedback)
    : QObject(&navigator)
    , m_navigator(navigator)
    , m_journal(journal)
{
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(kSettleMs);
    connect(&m_deadline, &QTimer::timeout, this, [this] { settle(ScanJournalEntry::Outcome::Taken, m_readOn); });
    connect(&journal, &ScanJournal::entryAdded, this, &ScanOutcomeWatcher::onScan);
    connect(&journal, &ScanJournal::claimed, this, [this](int id) {
        if (id != m_pending)
            return;
        // The list of pages may stay as it is: it is read only while a scan is pending, and the
        // next scan rebuilds it.
        m_pending = 0;
        m_deadline.stop();
    });
    // A page that settled its scan itself said what came of it.
    connect(&journal, &ScanJournal::settled, this, [this](const ScanJournalEntry &entry) {
        if (entry.id != m_pending)
            return;
        m_pending = 0;
        m_deadline.stop();
        m_pagesAtScan.clear();
    });
    connect(&navigator, &Navigator::routeShown, this, &ScanOutcomeWatcher::onRouteShown);
    connect(&feedback, &ScanFeedback::good, this, [this] { flash(true); });
    connect(&feedback, &ScanFeedback::bad, this, [this] { flash(false); });
}

QString ScanOutcomeWatcher::titleOf(const QWidget *page)
{
    // The cast gives null for a null page as well, which then ends as an empty title.
    if (const auto *withBar = qobject_cast<const Page *>(page))
        return withBar->appBar()->title().trimmed();
    return page ? page->objectName() : QString();
}

void ScanOutcomeWatcher::onScan(const ScanJournalEntry &entry)
{
    // The scan before it led nowhere else: it stays read by its page.
    if (m_pending != 0)
        settle(ScanJournalEntry::Outcome::Taken, m_readOn);
    m_pending = entry.id;
    m_readOn = titleOf(m_navigator.currentPage());
    m_pagesAtScan.clear();
    // Held as QPointer, a page deleted meanwhile reads as null, so a new page at the same address
    // is not mistaken for a known one.
    for (int i = 0; i < m_navigator.count(); ++i)
        m_pagesAtScan << m_navigator.widget(i);
    if (QWidget *window = m_navigator.window()) {
        auto *host = window->findChild<OverlayHost *>(QStringLiteral("overlayHost"), Qt::FindDirectChildrenOnly);
        // Connected only when the host has changed; connecting at each scan would make one banner
        // call onBanner several times.
        if (host && host != m_host) {
            if (m_host)
                disconnect(m_host, nullptr, this, nullptr);
            m_host = host;
            connect(host, &OverlayHost::bannerQueued, this, &ScanOutcomeWatcher::onBanner);
        }
    }
    m_deadline.start();
}

void ScanOutcomeWatcher::onRouteShown(const QString &route)
{
    // These three pages are no outcome of a scan, so it stays pending and a page shown after them
    // can still settle it.
    if (m_pending == 0 || route == QString(Routes::scannerPage) || route == QString(Routes::checkBarcodeOrQrCodePage)
        || route == QString(Routes::scanJournalPage))
        return;
    QWidget *page = m_navigator.currentPage();
    // Back on a page that was there already: the page the scan was for goes on with it.
    for (const QPointer<QWidget> &known : std::as_const(m_pagesAtScan)) {
        if (known == page)
            return;
    }
    settle(ScanJournalEntry::Outcome::Opened, titleOf(page));
}

void ScanOutcomeWatcher::onBanner(const QString &message, bool warning)
{
    // A banner that is no warning leaves the scan pending.
    if (warning && m_pending != 0)
        settle(ScanJournalEntry::Outcome::Failed, message);
}

void ScanOutcomeWatcher::settle(ScanJournalEntry::Outcome outcome, const QString &text)
{
    // The id is taken and cleared before the journal is told, so a settled signal coming back from
    // that call finds nothing pending.
    const int id = m_pending;
    m_pending = 0;
    m_deadline.stop();
    m_pagesAtScan.clear();
    if (id != 0)
        m_journal.settle(id, outcome, text);
}

void ScanOutcomeWatcher::flash(bool good)
{
    if (auto *page = qobject_cast<Page *>(m_navigator.currentPage()))
        page->appBar()->flash(good);
}
