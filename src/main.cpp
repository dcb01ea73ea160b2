#include "core/settings/deployment_config.h"
#include "core/station/station.h"
#include "ui/shell/quillon_station_app.h"
#include "ui/shell/station_startup.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("quillon-station"));
    app.setApplicationVersion(QStringLiteral(STATION_VERSION));
    // Made after the application and gone before it: the window first, then the services.
    Station station(DeploymentConfig::load());
    prepareStation(app, station);

    QuillonStationApp window(station, station.appSettings().appName);
    window.resize(1280, 800);
    window.show();
    // Lets the start-up benchmark time a whole cold start to the first page.
    if (qEnvironmentVariableIsSet("QUILLON_STATION_QUIT_WHEN_SHOWN"))
        QTimer::singleShot(0, &app, &QApplication::quit);
    return app.exec();
}
