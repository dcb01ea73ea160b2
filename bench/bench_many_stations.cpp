// Eight stations of one shop floor left idle: eight whole station processes (offscreen, each with
// its own home folder and application id) on the tests' RabbitMQ node and one site simulator, each
// signed in as its own operator, then left alone. Afterwards, per station: resident memory (now and
// peak), CPU time (all of it and the idle stretch's share) and the broker connections it holds as
// rabbitmqctl lists them.
//
// usage: bench/with_peers.sh build/bench/bench_many_stations [IDLE_SECONDS]   (300 by default)
#include "bench_station.h"
#include "site_sim.h"
#include "test_broker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

using BenchStation::waitFor;

constexpr int kStations = 8;
const QString kExchange = QStringLiteral("quillon-mobile.events");

struct StationProcess {
    QTemporaryDir home;
    QProcess process;
    QString appId;
    QString email;
    double cpuAtIdleStart = 0;
};

QString procText(qint64 pid, const char *file)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(QString::number(pid), QLatin1String(file)));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

/// CPU seconds the process itself used (user and system), from /proc/<pid>/stat.
double cpuSeconds(qint64 pid)
{
    const QString stat = procText(pid, "stat");
    // The command name may hold spaces; the fields after it are plain.
    const QStringList fields = stat.mid(stat.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
    if (fields.size() < 13)
        return 0;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

/// A "kB" value of /proc/<pid>/status, in MB.
double statusMb(qint64 pid, const QString &key)
{
    const QRegularExpression line(QStringLiteral("^%1:\\s+(\\d+) kB$").arg(key), QRegularExpression::MultilineOption);
    return line.match(procText(pid, "status")).captured(1).toDouble() / 1024.0;
}

QSet<QString> socketInodes(qint64 pid)
{
    QSet<QString> inodes;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString &fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        if (target.contains(QLatin1String("socket:[")))
            inodes.insert(target.section(QLatin1Char('['), 1).chopped(1));
    }
    return inodes;
}

/// Local TCP port → socket inode, for every TCP socket of the machine's network namespace.
QHash<int, QString> tcpPortInodes()
{
    QHash<int, QString> inodes;
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(QString::fromLatin1(table));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        f.readLine();
        while (!f.atEnd()) {
            const QStringList fields = QString::fromLatin1(f.readLine()).simplified().split(QLatin1Char(' '));
            if (fields.size() < 10)
                continue;
            bool ok = false;
            const int port = fields[1].section(QLatin1Char(':'), -1).toInt(&ok, 16);
            if (ok)
                inodes.insert(port, fields[9]);
        }
    }
    return inodes;
}

/// The client ports of the broker's connections, as rabbitmqctl lists them.
QList<int> brokerConnectionPorts()
{
    QString output;
    TestBroker::ctl({QStringLiteral("list_connections"), QStringLiteral("-q"), QStringLiteral("peer_port")}, &output);
    QList<int> ports;
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int port = line.trimmed().toInt(&ok);
        if (ok)
            ports << port;
    }
    return ports;
}

QSet<QString> appIdsWithCodes(SiteSim &sim)
{
    QSet<QString> ids;
    for (const auto &entry : sim.request("GET", QStringLiteral("/_sim/app-codes")))
        ids.insert(QString::fromStdString(entry["appId"].get<std::string>()));
    return ids;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int idleSeconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    if (const QString why = TestBroker::unavailableReason(); !why.isEmpty()) {
        std::fprintf(stderr, "%s (run through bench/with_peers.sh)\n", qPrintable(why));
        return 1;
    }
    SiteSim sim;
    if (const QString why = sim.start(SiteSim::brokerArguments(TestBroker::rabbitSettings(kExchange), QStringLiteral("/")));
        !why.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }

    // One at a time: a station's application id is its start time, and each waits for its code.
    std::vector<std::unique_ptr<StationProcess>> stations;
    QSet<QString> seen = appIdsWithCodes(sim);
    for (int i = 0; i < kStations; ++i) {
        auto station = std::make_unique<StationProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), station->home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        station->process.setProcessEnvironment(env);
        station->process.setStandardOutputFile(QProcess::nullDevice());
        station->process.setStandardErrorFile(QProcess::nullDevice());
        station->process.start(QStringLiteral(STATION_BINARY), {QStringLiteral("--config"), sim.configPath()});
        QString appId;
        const bool shown = waitFor(
            [&] {
                const QSet<QString> now = appIdsWithCodes(sim);
                for (const QString &id : now) {
                    if (!seen.contains(id))
                        appId = id;
                }
                return !appId.isEmpty();
            },
            60000);
        if (!shown) {
            std::fprintf(stderr, "station %d never asked for its sign-in code\n", i + 1);
            return 1;
        }
        seen.insert(appId);
        station->appId = appId;
        station->email = QStringLiteral("packer%1@quillon.test").arg(i + 1);
        stations.push_back(std::move(station));
    }
    for (const auto &station : stations) {
        int status = 0;
        sim.request("POST", QStringLiteral("/_sim/approve"),
                    {{"appId", station->appId.toStdString()}, {"email", station->email.toStdString()}}, &status);
        // Signed in once the station's log lines carry its operator.
        const QString program = QStringLiteral(" lv-") + station->email + QLatin1Char(' ');
        if (status != 200 || !waitFor([&] { return sim.logged(program); }, 60000)) {
            std::fprintf(stderr, "station %s did not sign in as %s\n", qPrintable(station->appId),
                         qPrintable(station->email));
            return 1;
        }
    }
    std::printf("%d stations signed in; idle for %d s\n", kStations, idleSeconds);
    std::fflush(stdout);
    for (const auto &station : stations)
        station->cpuAtIdleStart = cpuSeconds(station->process.processId());
    QThread::sleep(idleSeconds);

    const QList<int> ports = brokerConnectionPorts();
    const QHash<int, QString> inodeOfPort = tcpPortInodes();
    int assigned = 0;
    std::printf("%-14s %-22s %9s %9s %9s %9s %11s\n", "station", "operator", "RSS MB", "peak MB", "CPU s",
                "idle CPU s", "connections");
    for (const auto &station : stations) {
        const qint64 pid = station->process.processId();
        const QSet<QString> inodes = socketInodes(pid);
        int connections = 0;
        for (int port : ports)
            connections += inodes.contains(inodeOfPort.value(port)) ? 1 : 0;
        assigned += connections;
        const double cpu = cpuSeconds(pid);
        std::printf("%-14s %-22s %9.1f %9.1f %9.2f %9.2f %11d\n", qPrintable(station->appId), qPrintable(station->email),
                    statusMb(pid, QStringLiteral("VmRSS")), statusMb(pid, QStringLiteral("VmHWM")), cpu,
                    cpu - station->cpuAtIdleStart, connections);
    }
    std::printf("broker connections: %lld listed, %d held by the stations\n", qlonglong(ports.size()), assigned);
    std::fflush(stdout);

    for (const auto &station : stations) {
        station->process.terminate();
        if (!station->process.waitForFinished(10000))
            station->process.kill();
    }
    sim.stop();
    return 0;
}
