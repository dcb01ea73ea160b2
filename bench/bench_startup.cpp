// Cold start of the station, offscreen: wall time and peak resident memory of whole processes, so
// the figures include loading Qt, fonts and the first layout.
//   - to the login page, with the configuration the machine has;
//   - to the sign-in QR code of a freshly issued application code, against the site simulator
//     answering at once ($QUILLON_SIM, else <build>/sim/quillon-site-sim).
//
// usage: bench_startup [RUNS]   (15 by default; the median is the figure)
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Figures {
    std::vector<double> ms;
    long maxRssKb = 0;
};

/// Runs the station `runs` times until it quits by itself at `quitWhenShown`; with a `config`, in a
/// home folder of its own (the upkeep installs the store's utility programs below it).
std::optional<Figures> coldStarts(int runs, const char *quitWhenShown, const QByteArray &config, const QByteArray &home)
{
    const char *station = STATION_BINARY;
    Figures figures;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            setenv("QUILLON_STATION_QUIT_WHEN_SHOWN", quitWhenShown, 1);
            // A station that never gets there is ended, and counts as a failed run.
            alarm(60);
            if (!home.isEmpty())
                setenv("HOME", home.constData(), 1);
            // What the station and its utilities print is not the figure.
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
            if (config.isEmpty())
                execl(station, station, static_cast<char *>(nullptr));
            else
                execl(station, station, "--config", config.constData(), static_cast<char *>(nullptr));
            _exit(127);
        }
        int status = 0;
        struct rusage usage {};
        wait4(pid, &status, 0, &usage);
        figures.ms.push_back(timer.nsecsElapsed() / 1e6);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "station exited abnormally (status %d)\n", status);
            return std::nullopt;
        }
        figures.maxRssKb = std::max(figures.maxRssKb, usage.ru_maxrss);
    }
    std::sort(figures.ms.begin(), figures.ms.end());
    return figures;
}

void print(const char *what, const Figures &figures)
{
    std::printf("%s: median %.1f ms (min %.1f, max %.1f, %zu runs); peak RSS %.1f MB\n", what,
                figures.ms[figures.ms.size() / 2], figures.ms.front(), figures.ms.back(), figures.ms.size(),
                figures.maxRssKb / 1024.0);
    std::fflush(stdout);
}

/// The simulator on free ports with its deployment configuration written to `config`.
bool startSimulator(QProcess &sim, const QString &config)
{
    QString program = qEnvironmentVariable("QUILLON_SIM");
    if (program.isEmpty())
        program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../sim/quillon-site-sim"));
    if (!QFileInfo::exists(program)) {
        std::fprintf(stderr, "site simulator not found at %s (set QUILLON_SIM)\n", qPrintable(program));
        return false;
    }
    sim.setProgram(program);
    sim.setArguments({QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--write-config"), config});
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start();
    QDeadlineTimer deadline(30000);
    while (!sim.canReadLine()) {
        if (deadline.hasExpired() || sim.state() == QProcess::NotRunning) {
            std::fprintf(stderr, "site simulator never became READY\n");
            return false;
        }
        sim.waitForReadyRead(200);
    }
    return sim.readLine().startsWith("READY ");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;

    const std::optional<Figures> loginPage = coldStarts(runs, "1", {}, {});
    if (!loginPage)
        return 1;
    print("cold start to login page", *loginPage);

    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("home"));
    const QString config = dir.filePath(QStringLiteral("deployment.json"));
    QProcess sim;
    if (!startSimulator(sim, config))
        return 1;
    // The login page asks for a new application code as it opens and shows it as a QR code.
    const std::optional<Figures> signInCode =
        coldStarts(runs, "appCodeQr", QFile::encodeName(config), QFile::encodeName(dir.filePath(QStringLiteral("home"))));
    sim.terminate();
    sim.waitForFinished(5000);
    if (!signInCode)
        return 1;
    print("cold start to the sign-in QR code (simulator, no latency)", *signInCode);
    return 0;
}
