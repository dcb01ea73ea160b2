// quillon-site-sim: the stand-in for every service outside the station.
#include "site_simulator.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler writes to [1] and the notifier in main() reads from [0]. It is global because a
// signal handler gets no argument but the signal number.
int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here; the event loop does the rest.
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

// Returns true and leaves *port alone when the option was not given, so the caller's initial value
// stands; a default declared on the option does not count as set.
bool readPort(const QCommandLineParser &parser, const QString &name, quint16 *port, QString *error)
{
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    // "-1" and "abc" fail to parse. 70000 parses, so it needs the range check: cast to quint16 it
    // would silently become 4464.
    const uint value = parser.value(name).toUInt(&ok);
    if (!ok || value > 65535) {
        *error = "--" + name + " must be a port number (0 for any free port)";
        return false;
    }
    *port = quint16(value);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // The simulator never shows a window; it needs the GUI module only to draw previews.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen while this object is built, so the variable above must be set
    // first.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName("quillon-site-sim");

    QCommandLineParser parser;
    parser.setApplicationDescription("Stand-in for the services of a Quillon site.");
    parser.addHelpOption();
    const QList<QCommandLineOption> options = {
        {"host", "Address to listen on.", "address", "127.0.0.1"},
        {"http-port", "Port of the REST services (0: any free port).", "port", "0"},
        {"s3-port", "Port of the S3 program store.", "port", "0"},
        {"log-port", "Port of the remote-log sink.", "port", "0"},
        {"printer-port", "Port of the raw label-printer stand-in.", "port", "0"},
        {"seed", "Seed data set (JSON).", "file", QStringLiteral(SIM_DATA_DIR) + "/seed.json"},
        {"amqp-host", "Message broker host; without it the phone app cannot publish.", "host"},
        {"amqp-port", "Message broker port.", "port", "5672"},
        {"amqp-user", "Message broker user.", "user", "guest"},
        {"amqp-password", "Message broker password.", "password", "guest"},
        {"amqp-vhost", "Message broker virtual host.", "vhost", "/"},
        {"amqp-exchange", "Topic exchange of the phone app.", "name", "quillon-mobile.events"},
        {"auto-approve", "Approve every new application code as this operator after 3 s.", "email"},
        {"write-config", "Write a station deployment configuration for this site to the file.", "file"},
        {"verbose", "Print every request on standard error."},
        {"lenient", "Accept requests the real services would refuse (missing headers, body keys, path forms)."},
        {"variety", "Answer in the other forms the services may write (date forms, optional keys left out, ...)."},
    };
    parser.addOptions(options);
    // Handles --help and unknown options itself by printing a message and ending the process, so
    // the code below sees a well-formed command line.
    parser.process(app);

    SiteSimulator::Options simOptions;
    QString problem;
    if (!simOptions.host.setAddress(parser.value("host"))) {
        std::fprintf(stderr, "quillon-site-sim: --host must be an IP address\n");
        return 2;
    }
    // This value, not the option's declared default, is what applies when --amqp-port is absent,
    // because readPort() then leaves it untouched.
    quint16 amqpPort = 5672;
    // The chain stops at the first bad port, so problem describes that one. Exit code 2 stands for
    // a bad option value, 1 for a failure while starting.
    if (!readPort(parser, "http-port", &simOptions.httpPort, &problem) || !readPort(parser, "s3-port", &simOptions.s3Port, &problem)
        || !readPort(parser, "log-port", &simOptions.logPort, &problem)
        || !readPort(parser, "printer-port", &simOptions.printerPort, &problem)
        || !readPort(parser, "amqp-port", &amqpPort, &problem)) {
        std::fprintf(stderr, "quillon-site-sim: %s\n", qPrintable(problem));
        return 2;
    }
    simOptions.seedPath = parser.value("seed");
    simOptions.amqp.host = parser.value("amqp-host");
    simOptions.amqp.port = amqpPort;
    simOptions.amqp.user = parser.value("amqp-user");
    simOptions.amqp.password = parser.value("amqp-password");
    simOptions.amqp.vhost = parser.value("amqp-vhost");
    simOptions.amqp.exchange = parser.value("amqp-exchange");
    simOptions.autoApproveEmail = parser.value("auto-approve");
    simOptions.verbose = parser.isSet("verbose");
    simOptions.lenient = parser.isSet("lenient");
    simOptions.variety = parser.isSet("variety");

    // The pair must exist before the handlers are installed, or an early signal would write to
    // descriptor -1 and be lost.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) {
        std::perror("quillon-site-sim: socketpair");
        return 1;
    }
    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    // Runs in the event loop, where ordinary Qt calls are allowed again. Reading the byte stops
    // the notifier from firing again for the same signal, and quit() lets exec() return, so the
    // simulator is destroyed in the normal way.
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [] {
        char byte;
        [[maybe_unused]] const auto got = ::read(g_signalPipe[0], &byte, 1);
        QCoreApplication::quit();
    });
    // A signal that arrives before the event loop runs is not lost: its byte waits in the socket
    // until the notifier can see it.
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);

    SiteSimulator simulator(simOptions);
    if (!simulator.start(&problem)) {
        std::fprintf(stderr, "quillon-site-sim: %s\n", qPrintable(problem));
        return 1;
    }
    // The file closes at the end of this block, so its content is written out before READY is
    // printed and a script waiting for that line can read it.
    if (parser.isSet("write-config")) {
        QFile file(parser.value("write-config"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(QByteArray::fromStdString(simulator.deploymentConfig().dump(2) + "\n")) < 0) {
            std::fprintf(stderr, "quillon-site-sim: cannot write %s: %s\n", qPrintable(file.fileName()),
                         qPrintable(file.errorString()));
            return 1;
        }
    }
    std::printf("READY %s\n", simulator.readyInfo().dump().c_str());
    // Output to a pipe is buffered in blocks, so without the flush a parent process waiting for
    // READY could wait until the simulator ends.
    std::fflush(stdout);
    return app.exec();
}
