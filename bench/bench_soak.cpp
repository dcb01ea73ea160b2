// An 8-hour shift in a few minutes: the station's upkeep passes run 2,880 times (one every 10
// seconds for 8 hours, here back to back) and 5,000 codes go through scan-and-route, against the
// site simulator, the private RabbitMQ node and CUPS the test scripts start. Resident memory, open
// file descriptors, threads and child processes are sampled along the way; what the shift must
// not do is grow them (memory by at most 5 MB, the others not at all).
//
// usage: bench_soak [PASSES [SCANS]]   (2880 and 5000 by default)
// Needs QUILLON_TEST_AMQP_* (scripts/lib/peer_rabbitmq.sh) and CUPS_SERVER (scripts/lib/peer_cups.sh);
// the simulator is $QUILLON_SIM, else <build>/sim/quillon-site-sim.
#include "site_sim.h"
#include "test_broker.h"

#include "core/network/paper_trail_client.h"
#include "ui/shell/route_names.h"
#include "core/station/station.h"
#include "core/station/station_upkeep.h"
#include "ui/printing/installed_printers.h"
#include "app/apps_routers.h"
#include "ui/shell/navigator.h"
#include "ui/shell/overlay_host.h"
#include "ui/shell/route_table.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

const QString kExchange = QStringLiteral("quillon-mobile.events");
const QString kOperator = QStringLiteral("operator@quillon.test");

struct Sample {
    double rssMb = 0;
    int fds = 0;
    int threads = 0;
    int children = 0;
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
    return s;
}

void print(const char *what, int passes, int scans, const Sample &s, double seconds)
{
    std::printf("%-8s passes %5d  scans %5d  RSS %7.1f MB  fds %4d  threads %3d  children %2d  (%.0f s)\n", what, passes,
                scans, s.rssMb, s.fds, s.threads, s.children, seconds);
    std::fflush(stdout);
}

/// Runs the event loop until `done` holds or `timeoutMs` passes; false on the timeout.
template<class Done> bool waitFor(Done done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

class Shift
{
public:
    QString start()
    {
        if (const QString problem = TestBroker::unavailableReason(); !problem.isEmpty())
            return problem;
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
        return waitFor([this] { return m_listenerChecked && m_utilitiesChecked; }, 30000);
    }

    /// One code through scan-and-route, back home after it.
    bool scan(const QString &code)
    {
        m_shownRoute.clear();
        [[maybe_unused]] auto scanning = m_navigator->push(Routes::checkBarcodeOrQrCodePage, std::optional<QString>(code));
        const bool shown = waitFor([this] { return !m_shownRoute.isEmpty(); }, 30000);
        m_navigator->popUntilFirst();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return shown;
    }

    void buildWindow()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(1280, 800);
        OverlayHost::install(m_window.get(), m_station->paperTrail());
        AppsRouters::addRoutes(m_routes);
        m_navigator = new Navigator(
            *m_station,
            [this](const PageContext &context, const QString &name, const QVariant &argument) -> QWidget * {
                if (name == QString(Routes::checkBarcodeOrQrCodePage) || name == QString(Routes::scannerPage))
                    return m_routes.build(context, name, argument);
                // The page a code leads to: where the scan ends.
                m_shownRoute = name;
                return new QWidget;
            },
            m_window.get());
        // A code that matches nothing ends with the scan page closing.
        QObject::connect(m_navigator, &Navigator::routeShown, [this](const QString &route) {
            if (route == QLatin1String("home"))
                m_shownRoute = route;
        });
        m_navigator->resize(1280, 800);
        [[maybe_unused]] auto home = m_navigator->push(QStringLiteral("home"));
        m_window->show();
        m_shownRoute.clear();
    }

    void stop()
    {
        m_window.reset();
        m_upkeep.reset();
        m_station.reset();
        m_sim.stop();
    }

private:
    QString signIn()
    {
        QString code;
        bool failed = false;
        auto issuing = [](StationUpkeep *upkeep, QString *out, bool *failed) -> QCoro::Task<> {
            try {
                *out = co_await upkeep->updateAppCode();
            } catch (...) {
                *failed = true;
            }
        };
        [[maybe_unused]] auto running = issuing(m_upkeep.get(), &code, &failed);
        if (!waitFor([&] { return !code.isEmpty() || failed; }, 30000) || failed)
            return QStringLiteral("no application code from the simulator");
        bool signedIn = false;
        QObject::connect(m_upkeep.get(), &StationUpkeep::signedIn, [&signedIn] { signedIn = true; });
        m_sim.request("POST", QStringLiteral("/_sim/approve"),
                      {{"appCode", code.toStdString()}, {"email", kOperator.toStdString()}, {"location", "LV"}});
        if (!waitFor([&] { return signedIn; }, 30000))
            return QStringLiteral("the phone's approval never signed the operator in");
        return {};
    }

    SiteSim m_sim;
    QTemporaryDir m_home;
    std::unique_ptr<Station> m_station;
    std::unique_ptr<StationUpkeep> m_upkeep;
    bool m_listenerChecked = false;
    bool m_utilitiesChecked = false;
    RouteTable m_routes;
    std::unique_ptr<QWidget> m_window;
    Navigator *m_navigator = nullptr;
    QString m_shownRoute;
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
    const QStringList codes{QStringLiteral("PB20001"), QStringLiteral("NOPE-404")};

    Shift shift;
    if (const QString problem = shift.start(); !problem.isEmpty()) {
        std::fprintf(stderr, "bench_soak: %s\n", qPrintable(problem));
        return 1;
    }
    shift.buildWindow();

    QElapsedTimer clock;
    clock.start();
    // The first tenth of the shift warms caches and connections; growth is counted from its end.
    constexpr int kSamples = 10;
    waitFor([] { return false; }, 500);
    const Sample first = sample();
    print("start", 0, 0, first, 0);
    Sample warm;
    int scanned = 0;
    for (int pass = 1; pass <= passes; ++pass) {
        if (!shift.pass()) {
            std::fprintf(stderr, "bench_soak: upkeep pass %d did not end\n", pass);
            return 1;
        }
        // Scans spread evenly over the passes.
        const int due = int(qint64(scans) * pass / passes);
        for (; scanned < due; ++scanned) {
            if (!shift.scan(codes.at(scanned % codes.size()))) {
                std::fprintf(stderr, "bench_soak: scan %d of %s led nowhere\n", scanned + 1,
                             qPrintable(codes.at(scanned % codes.size())));
                return 1;
            }
        }
        if (pass % std::max(1, passes / kSamples) == 0 || pass == passes) {
            // What the pass started last (a utility's status check) ends before the count.
            waitFor([] { return false; }, 500);
            const Sample now = sample();
            print(pass == passes ? "end" : "", pass, scanned, now, clock.elapsed() / 1000.0);
            if (pass == std::max(1, passes / kSamples))
                warm = now;
            if (pass == passes) {
                std::printf("growth after warm-up: RSS %+.1f MB (limit +5.0), fds %+d, threads %+d, children %+d\n",
                            now.rssMb - warm.rssMb, now.fds - warm.fds, now.threads - warm.threads,
                            now.children - warm.children);
                std::printf("growth from the start: RSS %+.1f MB, fds %+d, threads %+d, children %+d\n",
                            now.rssMb - first.rssMb, now.fds - first.fds, now.threads - first.threads,
                            now.children - first.children);
            }
        }
    }
    shift.stop();
    return 0;
}
