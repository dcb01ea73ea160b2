// What an idle, signed-in station costs its site: the service requests it sends and the remote-log
// lines it writes while nobody touches it, counted by the site simulator over real upkeep ticks (one
// every 10 seconds, the station's own timer) and scaled to an hour. Each request target and each
// kind of log line is listed with its count, so a change to the upkeep shows where it moved.
//
// usage: bench/with_peers.sh build/bench/bench_idle_cost [SECONDS]   (120 by default: 12 passes)
// Needs QUILLON_TEST_AMQP_* (scripts/lib/peer_rabbitmq.sh) for the sign-in over the message bus; the
// simulator is $QUILLON_SIM, else <build>/sim/quillon-site-sim. The token the sign-in gives lives
// longer than a run, so its renewal is not in the figures.
#include "bench_station.h"
#include "site_sim.h"
#include "test_broker.h"

#include "core/station/station.h"
#include "core/station/station_upkeep.h"
#include "ui/printing/installed_printers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

using BenchStation::waitFor;

const QString kExchange = QStringLiteral("quillon-mobile.events");
const QString kOperator = QStringLiteral("operator@quillon.test");
constexpr int kWaitMs = 30000;

/// "GET /path" without its query and with digits folded, so one kind of request is one line.
QString requestKind(const QString &line)
{
    const qsizetype space = line.indexOf(QLatin1Char(' '));
    QString target = line.mid(space + 1);
    target = target.left(target.indexOf(QLatin1Char('?')) < 0 ? target.size() : target.indexOf(QLatin1Char('?')));
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    return line.left(space) + QLatin1Char(' ') + target.replace(digits, QStringLiteral("N"));
}

/// A remote-log line's text after its time, program and system name, with digits folded.
QString logKind(const QString &line)
{
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    QString text = line.section(QLatin1Char(' '), 3).left(120);
    return text.replace(digits, QStringLiteral("N"));
}

void printCounts(const char *what, const QStringList &items, double perHour)
{
    QMap<QString, int> counts;
    for (const QString &item : items)
        ++counts[item];
    std::printf("%s: %lld in the run, %.0f per idle hour\n", what, static_cast<long long>(items.size()),
                items.size() * perHour);
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        std::printf("  %6.0f /h  %s\n", it.value() * perHour, qPrintable(it.key()));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(10, std::atoi(argv[1])) : 120;
    const auto fail = [](const QString &why) {
        std::fprintf(stderr, "bench_idle_cost: %s\n", qPrintable(why));
        return 1;
    };
    if (const QString problem = TestBroker::unavailableReason(); !problem.isEmpty())
        return fail(problem);
    if (qEnvironmentVariableIsEmpty("QUILLON_SIM")) {
        qputenv("QUILLON_SIM", QDir(QCoreApplication::applicationDirPath())
                                   .filePath(QStringLiteral("../sim/quillon-site-sim"))
                                   .toLocal8Bit());
    }
    // The store's utility programs install below HOME: a folder of this run.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());

    SiteSim sim;
    if (const QString problem = sim.start(SiteSim::brokerArguments(TestBroker::rabbitSettings(kExchange),
                                                                   QStringLiteral("/")));
        !problem.isEmpty())
        return fail(problem);
    Station station(sim.deploymentConfig());
    station.startIdentity();
    StationUpkeep upkeep(station, &installedPrinters);
    int passes = 0;
    QObject::connect(&upkeep, &StationUpkeep::ticked, [&passes] { ++passes; });

    // Signed in as the phone signs a station in: the code the station shows, approved.
    upkeep.start();
    if (!waitFor([&upkeep] { return upkeep.isListening(); }, kWaitMs))
        return fail(QStringLiteral("the station does not listen on the message bus"));
    if (const QString problem = BenchStation::signInByPhone(sim, upkeep, kOperator, QStringLiteral("LV"), kWaitMs);
        !problem.isEmpty())
        return fail(problem);
    // What the sign-in itself sent is not idle cost: count from the next pass on.
    const int passesBefore = passes;
    if (!waitFor([&] { return passes > passesBefore; }, kWaitMs))
        return fail(QStringLiteral("no upkeep pass after the sign-in"));
    waitFor([] { return false; }, 2000);
    sim.clearRequests();
    sim.request("DELETE", QStringLiteral("/_sim/store-requests"));
    sim.request("DELETE", QStringLiteral("/_sim/log-lines"));

    const int startPasses = passes;
    QElapsedTimer clock;
    clock.start();
    waitFor([&] { return clock.elapsed() >= seconds * 1000LL; }, seconds * 1000 + 1000);
    const double elapsed = clock.elapsed() / 1000.0;
    const double perHour = 3600.0 / elapsed;

    QStringList requests;
    for (const QString &line : sim.serviceRequests())
        requests << requestKind(line);
    for (const auto &line : sim.request("GET", QStringLiteral("/_sim/store-requests"))) {
        const QString request = QString::fromStdString(line.get<std::string>()).section(QLatin1String(" -> "), 0, 0);
        requests << QStringLiteral("store ") + requestKind(request);
    }
    QStringList logs;
    for (const QString &line : sim.logLines())
        logs << logKind(line);
    std::printf("idle signed-in station, %.0f s, %d upkeep passes\n", elapsed, passes - startPasses);
    printCounts("service requests", requests, perHour);
    printCounts("remote-log lines", logs, perHour);
    upkeep.disconnect();
    sim.stop();
    return 0;
}
