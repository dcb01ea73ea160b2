#include "ui/shell/quillon_station_app.h"
#include "ui/shell/station_startup.h"
#include "core/settings/network_clients.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("quillon-station"));
    app.setApplicationVersion(QStringLiteral(STATION_VERSION));
    prepareStation(app);

    QuillonStationApp window(NetworkClients::appSettings().appName);
    window.resize(1280, 800);
    window.show();
    // Lets the start-up benchmark time a whole cold start to the first page.
    if (qEnvironmentVariableIsSet("QUILLON_STATION_QUIT_WHEN_SHOWN"))
        QTimer::singleShot(0, &app, &QApplication::quit);
    return app.exec();
}
