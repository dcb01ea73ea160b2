#include "core/settings/deployment_config.h"
#include "core/station/config_check.h"
#include "core/station/station.h"
#include "app/quillon_station_app.h"
#include "app/station_startup.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <cstdio>
#include <memory>

namespace {

/// Answers that need no screen: they must work over ssh and in a package check.
bool needsNoWindow(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--check-config" || arg == "--version" || arg == "-v" || arg == "--help" || arg == "-h"
            || arg == "-?" || arg == "--help-all")
            return true;
    }
    return false;
}

DeploymentConfig loadConfig(const QCommandLineParser &parser, const QCommandLineOption &configOption)
{
    return parser.isSet(configOption) ? DeploymentConfig::loadFile(parser.value(configOption)) : DeploymentConfig::load();
}

int checkConfig(DeploymentConfig config)
{
    Station station(std::move(config));
    station.startIdentity();
    ConfigCheck check(station);
    const auto print = [&check](const ConfigCheckResult &result) {
        std::fprintf(stdout, "%s\n", qPrintable(check.line(result)));
        std::fflush(stdout);
    };
    // The check catches every failure itself, so waiting on it cannot hang on an exception.
    const QList<ConfigCheckResult> results = QCoro::waitFor(check.run(print));
    for (const ConfigCheckResult &result : results) {
        if (!result.ok())
            return 1;
    }
    return 0;
}

/// Ends the program once the widget of the given object name has been painted for the first time.
class QuitWhenPainted : public QObject
{
public:
    QuitWhenPainted(QString objectName, QObject *parent) : QObject(parent), m_objectName(std::move(objectName)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Seen before the widget paints: the quit is queued behind that painting.
        if (event->type() == QEvent::Paint && watched->objectName() == m_objectName) {
            QCoreApplication::instance()->removeEventFilter(this);
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        }
        return false;
    }

private:
    QString m_objectName;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("quillon-station"));
    QCoreApplication::setApplicationVersion(QStringLiteral(STATION_VERSION));
    std::unique_ptr<QCoreApplication> app = needsNoWindow(argc, argv)
        ? std::make_unique<QCoreApplication>(argc, argv)
        : std::make_unique<QApplication>(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Quillon-Station: the shop-floor station of Quillon."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption configOption(
        QStringLiteral("config"),
        QStringLiteral("Deployment configuration to use (instead of QUILLON_STATION_CONFIG and the usual places)."),
        QStringLiteral("FILE"));
    const QCommandLineOption checkOption(
        QStringLiteral("check-config"),
        QStringLiteral("Check the deployment configuration against every service it names, print one line per "
                       "check and exit: 0 when all pass."));
    const QCommandLineOption fullScreenOption(
        QStringLiteral("full-screen"), QStringLiteral("Show the station full screen, as on a touch station."));
    parser.addOption(configOption);
    parser.addOption(checkOption);
    parser.addOption(fullScreenOption);
    parser.process(*app);

    if (parser.isSet(checkOption))
        return checkConfig(loadConfig(parser, configOption));
    auto *gui = qobject_cast<QApplication *>(app.get());
    if (!gui) {
        // Only the options above ask for no window, and process() has answered those already.
        std::fprintf(stderr, "quillon-station: cannot show the station without a window system\n");
        return 1;
    }

    // Made after the application and gone before it: the window first, then the services.
    Station station(loadConfig(parser, configOption));
    prepareStation(*gui, station);

    QuillonStationApp window(station, station.appSettings().appName);
    window.resize(1280, 800);
    if (parser.isSet(fullScreenOption))
        window.showFullScreen();
    else
        window.show();
    // Lets the start-up benchmarks time a whole cold start: to the first page ("1"), or to the first
    // painting of the widget of that object name ("appCodeQr": the sign-in QR code of a new code).
    const QString quitWhenShown = qEnvironmentVariable("QUILLON_STATION_QUIT_WHEN_SHOWN");
    if (quitWhenShown == QLatin1String("1"))
        QTimer::singleShot(0, gui, &QApplication::quit);
    else if (!quitWhenShown.isEmpty())
        gui->installEventFilter(new QuitWhenPainted(quitWhenShown, gui));
    return gui->exec();
}
