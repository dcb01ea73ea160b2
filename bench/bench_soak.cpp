// An 8-hour shift in a few minutes, worked the way an operator works it, against the site
// simulator, the private RabbitMQ node and the private CUPS the test scripts start:
//  - the station's upkeep passes run 2,880 times (one every 10 seconds for 8 hours, here back to
//    back);
//  - 5,000 codes are scanned, spread evenly over the passes: the wedge scanner's keys, at scanner
//    pace and ended by Return, go into the home page (the apps page) like a real scan, so the scan
//    journal records each one and the scan-and-route page settles it, and the scan feedback (the
//    app bar's flash and the tone player, silent on a machine without a sound output) follows it.
//    Half are a box that opens its page, half a code that matches nothing (its banner waits its
//    turn: at this pace they pile up, where a real shift's 10 seconds apiece let them go). The page
//    a code opens is a bare page titled with the route's name; the operator goes home after each;
//  - every 60 passes (10 minutes of the shift) the operator opens the station status page with its
//    button, waits for its checks, taps "Check now", waits until every check has answered and goes
//    back; then opens the scan journal from the app bar, switches to "Print jobs" and goes back;
//  - every 10 passes a label goes out through the printing menu and lpr to the private CUPS queue
//    (QUILLON_TEST_CUPS_QUEUE), and the shift waits until print confirmation says it printed.
// Both journals keep their last 200 entries: the scan journal is full after 200 scans, the print
// journal after 2,000 passes. Each sample gives resident memory (RSS), what the allocations hold
// of it (heap), open file descriptors, threads, running child processes, the window's widgets,
// both journals' sizes and the banners waiting their turn. The shift must not grow them: RSS by at
// most 5 MB after the first tenth, the others not at all (the banners aside). At the end it says
// how the counts grew after the first tenth, since both journals were full, and from the start,
// and what RSS is once the allocator has given back the free memory earlier peaks left it.
//
// usage: bench_soak [PASSES [SCANS]]   (2880 and 5000 by default, about 5 minutes; a shortened
//   shift: 300 500), with the private peers: bench/with_peers.sh build/bench/bench_soak [PASSES [SCANS]]
// Needs QUILLON_TEST_AMQP_* (scripts/lib/peer_rabbitmq.sh), CUPS_SERVER and QUILLON_TEST_CUPS_*
// (scripts/lib/peer_cups.sh); the simulator is $QUILLON_SIM, else <build>/sim/quillon-site-sim.
#include "bench_station.h"
#include "cups_peer.h"
#include "key_typing.h"
#include "site_sim.h"
#include "test_broker.h"

#include "app/routers.h"
#include "app/scan_path.h"
#include "core/data/printing_data.h"
#include "core/network/paper_trail_client.h"
#include "core/printing/print_job_follower.h"
#include "core/printing/print_journal.h"
#include "core/station/scan_feedback.h"
#include "core/station/scan_journal.h"
#include "core/station/station.h"
#include "core/station/station_status.h"
#include "core/station/station_upkeep.h"
#include "core/workflow/scan_router.h"
#include "ui/apps/apps_page.h"
#include "ui/journal/scan_journal_page.h"
#include "ui/journal/scan_tone_player.h"
#include "ui/printing/installed_printers.h"
#include "ui/shell/app_bar.h"
#include "ui/shell/navigator.h"
#include "ui/shell/overlay_host.h"
#include "ui/shell/page.h"
#include "ui/shell/print_confirmation.h"
#include "ui/shell/route_names.h"
#include "ui/status/station_status_page.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <malloc.h>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

using BenchStation::waitFor;

const QString kExchange = QStringLiteral("quillon-mobile.events");
const QString kOperator = QStringLiteral("operator@quillon.test");
/// Every so many passes the operator looks at the status page and the journal, and prints a label.
constexpr int kLookEvery = 60;
constexpr int kPrintEvery = 10;
constexpr int kWaitMs = 30000;
/// The status page's checks, each with its own timeouts, all answered.
constexpr int kCheckMs = 90000;

struct Sample {
    double rssMb = 0;
    /// What the program's allocations hold of it (the rest is the allocator's free space and code).
    double heapMb = 0;
    int fds = 0;
    int threads = 0;
    int children = 0;
    int widgets = 0;
    int scanJournal = 0;
    int printJournal = 0;
    int banners = 0;
};

QByteArray readProc(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

Sample sample()
{
    Sample s;
    const QList<QByteArray> statm = readProc(QStringLiteral("/proc/self/statm")).split(' ');
    s.rssMb = statm.value(1).toLongLong() * sysconf(_SC_PAGESIZE) / 1e6;
    s.fds = int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size());
    for (const QByteArray &line : readProc(QStringLiteral("/proc/self/status")).split('\n')) {
        if (line.startsWith("Threads:"))
            s.threads = line.mid(8).trimmed().toInt();
    }
    // Children that still run (a finished child the station reaped is gone from the list).
    const QByteArray self = QByteArray::number(getpid());
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!pid.front().isDigit())
            continue;
        const QByteArray stat = readProc(QStringLiteral("/proc/%1/stat").arg(pid));
        // pid (name) state ppid ...: the name may hold spaces, so read after its closing bracket.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1) == self)
            ++s.children;
    }
    s.widgets = int(QApplication::allWidgets().size());
    const struct mallinfo2 heap = mallinfo2();
    s.heapMb = double(heap.uordblks + heap.hblkhd) / 1e6;
    return s;
}

void print(const char *what, int passes, int scans, const Sample &s, double seconds)
{
    std::printf("%-8s passes %5d  scans %5d  RSS %7.1f MB  heap %6.1f MB  fds %4d  threads %3d  children %2d  "
                "widgets %4d  journal %3d scans %3d prints  banners %4d  (%.0f s)\n",
                what, passes, scans, s.rssMb, s.heapMb, s.fds, s.threads, s.children, s.widgets, s.scanJournal,
                s.printJournal, s.banners, seconds);
    std::fflush(stdout);
}

void printGrowth(const char *since, const Sample &now, const Sample &from, const char *limit = "")
{
    std::printf("growth %s: RSS %+.1f MB%s, heap %+.1f MB, fds %+d, threads %+d, children %+d, widgets %+d, "
                "banners %+d\n",
                since, now.rssMb - from.rssMb, limit, now.heapMb - from.heapMb, now.fds - from.fds,
                now.threads - from.threads, now.children - from.children, now.widgets - from.widgets,
                now.banners - from.banners);
}

/// The routes the shift meets as they are in the station; any other is a page the scans open.
const QSet<QString> &realRoutes()
{
    static const QSet<QString> routes{QString(Routes::appsPage),
                                      QString(Routes::checkBarcodeOrQrCodePage),
                                      QString(Routes::scannerPage),
                                      QString(Routes::stationStatusPage),
                                      QString(Routes::scanJournalPage),
                                      QString(Routes::printingMenuPage)};
    return routes;
}

class Shift
{
public:
    QString start()
    {
        if (const QString problem = TestBroker::unavailableReason(); !problem.isEmpty())
            return problem;
        if (const QString problem = CupsPeer::unavailableReason(); !problem.isEmpty())
            return problem;
        m_queue = qEnvironmentVariable("QUILLON_TEST_CUPS_QUEUE");
        if (qEnvironmentVariableIsEmpty("QUILLON_SIM")) {
            qputenv("QUILLON_SIM", QDir(QCoreApplication::applicationDirPath())
                                       .filePath(QStringLiteral("../sim/quillon-site-sim"))
                                       .toLocal8Bit());
        }
        // The store's utility programs install below HOME: a folder of this run.
        qputenv("HOME", m_home.path().toLocal8Bit());
        if (const QString problem = m_sim.start(SiteSim::brokerArguments(TestBroker::rabbitSettings(kExchange),
                                                                         QStringLiteral("/")));
            !problem.isEmpty())
            return problem;
        m_station = std::make_unique<Station>(m_sim.deploymentConfig());
        m_station->startIdentity();
        m_station->paperTrail().setDestination(QString(), 0);
        m_upkeep = std::make_unique<StationUpkeep>(*m_station, &installedPrinters);
        QObject::connect(m_upkeep.get(), &StationUpkeep::listenerChecked, [this] { m_listenerChecked = true; });
        QObject::connect(m_upkeep.get(), &StationUpkeep::utilitiesChecked, [this] { m_utilitiesChecked = true; });
        QObject::connect(&m_station->scanFeedback(), &ScanFeedback::good, [this] { ++m_goodFeedback; });
        QObject::connect(&m_station->scanFeedback(), &ScanFeedback::bad, [this] { ++m_badFeedback; });
        if (!pass())
            return QStringLiteral("the first upkeep pass did not end");
        if (!m_upkeep->isListening())
            return QStringLiteral("the station does not listen on the message bus (no label printer in CUPS?)");
        return signIn();
    }

    /// One upkeep pass, to its end.
    bool pass()
    {
        m_listenerChecked = false;
        m_utilitiesChecked = false;
        m_upkeep->tick();
        return waitFor([this] { return m_listenerChecked && m_utilitiesChecked; }, kWaitMs);
    }

    /// The window as the station makes it, on the apps page; "" or why not.
    QString buildWindow()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(1280, 800);
        OverlayHost *host = OverlayHost::install(m_window.get(), m_station->paperTrail());
        QObject::connect(host, &OverlayHost::bannerQueued, [this](const QString &message) {
            if (message.startsWith(QLatin1String("Printed on ")))
                ++m_printedBanners;
        });
        m_tones = new ScanTonePlayer(m_station->scanFeedback(), m_station->preferences().scanTones(), m_window.get());
        m_routers = std::make_unique<Routers>(*m_station, *m_upkeep);
        m_scans = std::make_unique<ScanRouter>(*m_station);
        m_navigator = new Navigator(
            *m_scans,
            [this](const PageContext &context, const QString &name, const QVariant &argument) -> QWidget * {
                if (realRoutes().contains(name))
                    return m_routers->generateRouters(context, name, argument);
                // The page a code leads to: where the scan ends.
                return new Page(context, name);
            },
            m_window.get());
        connectScanPath(*m_scans, *m_navigator, m_station->scanFeedback());
        new PrintConfirmation(*m_window, m_station->printJobFollower());
        m_navigator->resize(1280, 800);
        [[maybe_unused]] auto home = m_navigator->push(Routes::appsPage);
        m_window->show();
        m_window->activateWindow();
        auto *apps = qobject_cast<AppsPage *>(m_navigator->currentPage());
        if (!apps || !waitFor([apps] { return !apps->isLoading(); }, kWaitMs))
            return QStringLiteral("the apps page did not load");
        return {};
    }

    /// One code from the wedge scanner into the page in front, until the journal knows what it led
    /// to; back home after it. "" or what went wrong.
    QString scan(const QString &code, ScanJournalEntry::Outcome expected)
    {
        ScanJournal &journal = m_station->scanJournal();
        const int before = journal.entries().isEmpty() ? 0 : journal.entries().first().id;
        QWidget *focus = QApplication::focusWidget();
        QWidget *target = focus && focus->window() == m_window.get() ? focus : m_navigator->currentPage();
        KeyTyping::typeKeys(target, code, KeyTyping::kScannerMs, true);
        if (journal.entries().isEmpty() || journal.entries().first().id == before)
            return QStringLiteral("the scan of %1 was not recorded").arg(code);
        const int id = journal.entries().first().id;
        const bool settled = waitFor(
            [&journal, id] {
                const std::optional<ScanJournalEntry> entry = journal.entry(id);
                return !entry || entry->outcome != ScanJournalEntry::Outcome::Pending;
            },
            kWaitMs);
        const std::optional<ScanJournalEntry> entry = journal.entry(id);
        QString problem;
        if (!settled || !entry)
            problem = QStringLiteral("the scan of %1 was never settled").arg(code);
        else if (entry->outcome != expected)
            problem = QStringLiteral("the scan of %1 led to \"%2\"").arg(code, entry->outcomeLine());
        home();
        return problem;
    }

    /// Station status from the apps page: its checks, "Check now", every check answered, back.
    QString lookAtStatus()
    {
        if (!tap(currentPage()->findChild<QPushButton *>(QStringLiteral("stationStatusButton"))))
            return QStringLiteral("no Station status button on the apps page");
        auto *page = qobject_cast<StationStatusPage *>(m_navigator->currentPage());
        if (!page)
            return QStringLiteral("the status page did not open");
        if (!waitFor([page] { return !page->status()->isChecking(); }, kCheckMs))
            return QStringLiteral("the status page's first checks did not all answer");
        if (!tap(page->checkNowButton()) || !page->status()->isChecking())
            return QStringLiteral("Check now started no check");
        if (!waitFor([page] { return !page->status()->isChecking(); }, kCheckMs))
            return QStringLiteral("the checks of Check now did not all answer");
        return back();
    }

    /// The scan journal from the app bar, its "Print jobs", back.
    QString lookAtJournal()
    {
        if (!tap(currentPage()->appBar()->journalButton()))
            return QStringLiteral("no journal button in the app bar");
        auto *page = qobject_cast<ScanJournalPage *>(m_navigator->currentPage());
        if (!page)
            return QStringLiteral("the scan journal did not open");
        if (page->scanRows().size() != m_station->scanJournal().entries().size())
            return QStringLiteral("the journal shows %1 scans of %2")
                .arg(QString::number(page->scanRows().size()),
                     QString::number(m_station->scanJournal().entries().size()));
        if (!tap(page->findChild<QPushButton *>(QStringLiteral("printJobsTab"))) || page->currentTab() != 1)
            return QStringLiteral("Print jobs did not show");
        if (page->printJobRows().size() != m_station->printJournal().entries().size())
            return QStringLiteral("the journal shows %1 print jobs of %2")
                .arg(QString::number(page->printJobRows().size()),
                     QString::number(m_station->printJournal().entries().size()));
        return back();
    }

    /// A label through the printing menu and lpr, followed until print confirmation says it printed.
    QString printLabel(int number)
    {
        ++m_labels;
        PrintingData job;
        job.printer = m_queue;
        job.dataFormat = DataFormat::zpl;
        job.description = QStringLiteral("Soak label %1").arg(number);
        job.data = QStringLiteral("^XA^FO50,50^ADN,36,20^FDSOAK%1^FS^XZ").arg(number).toLatin1();
        const int printedBefore = m_printedBanners;
        [[maybe_unused]] auto printing = m_navigator->push(Routes::printingMenuPage, job);
        const bool confirmed = waitFor([&] { return m_printedBanners > printedBefore; }, kWaitMs);
        const PrintJournal &journal = m_station->printJournal();
        QString problem;
        if (!confirmed)
            problem = QStringLiteral("%1 was never confirmed printed (%2)")
                          .arg(job.description,
                               journal.entries().isEmpty()
                                   ? QStringLiteral("not in the print journal")
                                   : PrintJournalEntry::stateText(journal.entries().first().state));
        else if (journal.entries().isEmpty() || journal.entries().first().what != job.description)
            problem = QStringLiteral("%1 is not the print journal's newest job").arg(job.description);
        if (!waitFor([this] { return m_navigator->depth() == 1; }, kWaitMs))
            problem = QStringLiteral("the printing menu did not close");
        home();
        return problem;
    }

    Sample sample() const
    {
        Sample s = ::sample();
        s.scanJournal = int(m_station->scanJournal().entries().size());
        s.printJournal = int(m_station->printJournal().entries().size());
        s.banners = OverlayHost::forWidget(m_window.get())->queuedBanners();
        return s;
    }

    void summary() const
    {
        std::printf("scan feedback: %d good, %d bad; last tone \"%s\" (sound output: %s); labels %d, confirmed "
                    "printed %d, at the printer port %lld; print jobs still followed %d\n",
                    m_goodFeedback, m_badFeedback, qPrintable(m_tones->lastTone()),
                    ScanTonePlayer::hasOutput() ? "yes" : "none", m_labels, m_printedBanners,
                    static_cast<long long>(CupsPeer::capturedJobs().size()),
                    m_station->printJobFollower().followedJobs());
    }

    void stop()
    {
        m_window.reset();
        m_routers.reset();
        m_upkeep.reset();
        m_station.reset();
        m_sim.stop();
    }

private:
    QString signIn()
    {
        return BenchStation::signInByPhone(m_sim, *m_upkeep, kOperator, QStringLiteral("LV"), kWaitMs);
    }

    Page *currentPage() const { return qobject_cast<Page *>(m_navigator->currentPage()); }

    /// A finger on the button: false when it is not there to be tapped.
    static bool tap(QAbstractButton *button)
    {
        if (!button || !button->isVisible() || !button->isEnabled())
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }

    /// The back arrow of the page in front, until the apps page is in front again.
    QString back()
    {
        Page *page = currentPage();
        if (!page || !tap(page->appBar()->findChild<QAbstractButton *>(QStringLiteral("backButton"))))
            return QStringLiteral("no back button on %1").arg(m_navigator->currentRoute());
        if (!waitFor([this] { return m_navigator->depth() == 1; }, kWaitMs))
            return QStringLiteral("back did not lead home");
        home();
        return {};
    }

    /// Home again, and the pages that left are gone.
    void home()
    {
        m_navigator->popUntilFirst();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    SiteSim m_sim;
    QTemporaryDir m_home;
    QString m_queue;
    std::unique_ptr<Station> m_station;
    std::unique_ptr<StationUpkeep> m_upkeep;
    bool m_listenerChecked = false;
    bool m_utilitiesChecked = false;
    std::unique_ptr<Routers> m_routers;
    std::unique_ptr<ScanRouter> m_scans;
    std::unique_ptr<QWidget> m_window;
    Navigator *m_navigator = nullptr;
    ScanTonePlayer *m_tones = nullptr;
    int m_goodFeedback = 0;
    int m_badFeedback = 0;
    int m_labels = 0;
    int m_printedBanners = 0;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int passes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2880;
    const int scans = argc > 2 ? std::max(0, std::atoi(argv[2])) : 5000;
    // A box that routes to its page in one round, and a code that matches nothing (six in a row).
    struct Code {
        QString code;
        ScanJournalEntry::Outcome outcome;
    };
    const QList<Code> codes{{QStringLiteral("PB20001"), ScanJournalEntry::Outcome::Opened},
                            {QStringLiteral("NOPE-404"), ScanJournalEntry::Outcome::NotFound}};

    Shift shift;
    QString problem = shift.start();
    if (problem.isEmpty())
        problem = shift.buildWindow();
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "bench_soak: %s\n", qPrintable(problem));
        return 1;
    }
    const auto fail = [](const QString &what, int pass) {
        std::fprintf(stderr, "bench_soak: pass %d: %s\n", pass, qPrintable(what));
        return 1;
    };

    QElapsedTimer clock;
    clock.start();
    // The first tenth of the shift warms caches and connections; growth is counted from its end.
    constexpr int kSamples = 10;
    waitFor([] { return false; }, 500);
    const Sample first = shift.sample();
    print("start", 0, 0, first, 0);
    Sample warm;
    // Once both journals hold all they keep, what the operator aids hold no longer grows.
    std::optional<Sample> full;
    int fullAt = 0;
    int scanned = 0;
    for (int pass = 1; pass <= passes; ++pass) {
        if (!shift.pass())
            return fail(QStringLiteral("the upkeep pass did not end"), pass);
        // Scans spread evenly over the passes.
        const int due = int(qint64(scans) * pass / passes);
        for (; scanned < due; ++scanned) {
            const Code &code = codes.at(scanned % codes.size());
            if (const QString why = shift.scan(code.code, code.outcome); !why.isEmpty())
                return fail(QStringLiteral("scan %1: %2").arg(QString::number(scanned + 1), why), pass);
        }
        if (pass % kPrintEvery == 0) {
            if (const QString why = shift.printLabel(pass / kPrintEvery); !why.isEmpty())
                return fail(why, pass);
        }
        if (pass % kLookEvery == 0) {
            if (const QString why = shift.lookAtStatus(); !why.isEmpty())
                return fail(why, pass);
            if (const QString why = shift.lookAtJournal(); !why.isEmpty())
                return fail(why, pass);
        }
        if (pass % std::max(1, passes / kSamples) == 0 || pass == passes) {
            // What the pass started last (a utility's status check) ends before the count.
            waitFor([] { return false; }, 500);
            const Sample now = shift.sample();
            print(pass == passes ? "end" : "", pass, scanned, now, clock.elapsed() / 1000.0);
            if (pass == std::max(1, passes / kSamples))
                warm = now;
            if (!full && now.scanJournal == ScanJournal::kMaxEntries && now.printJournal == PrintJournal::kMaxEntries) {
                full = now;
                fullAt = pass;
            }
            if (pass == passes) {
                printGrowth("after warm-up", now, warm, " (limit +5.0)");
                if (full && fullAt < pass)
                    printGrowth(qPrintable(QStringLiteral("since both journals were full (pass %1)").arg(fullAt)), now,
                                *full);
                printGrowth("from the start", now, first);
                // What of the resident memory is the allocator's free space, kept from earlier peaks.
                malloc_trim(0);
                std::printf("RSS once the allocator has returned its free memory: %.1f MB\n", ::sample().rssMb);
                shift.summary();
            }
        }
    }
    shift.stop();
    return 0;
}
