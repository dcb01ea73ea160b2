/*
 * Fills the program-wide settings, deployment values, log destination, default locale and style
 * sheet. Call it before building widgets that rely on them; the version alone follows later, from
 * the event loop.
 */
#include "ui/shell/station_startup.h"

#include "core/network/paper_trail_client.h"
#include "core/platform/platform.h"
#include "core/settings/deployment_config.h"
#include "core/settings/network_clients.h"
#include "ui/shell/app_style.h"

#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QTimer>
#include <cstdio>

void prepareStation(QApplication &app)
{
    AppSettings &settings = NetworkClients::appSettings();
    settings.appId = makeAppId(QDateTime::currentDateTime());
    settings.appName = QStringLiteral("Quillon-Station");
    settings.defaultLocation = QStringLiteral("LV");
    // The version arrives after the first page is up, as the platform answers.
    QTimer::singleShot(0, &app, [] { NetworkClients::appSettings().version = Platform::current().programVersion(); });

    DeploymentConfig config = DeploymentConfig::load();
    // A failed load is reported but does not stop the start: the steps below go on with whatever
    // values config then holds.
    if (!config.isLoaded())
        std::fprintf(stderr, "quillon-station: %s\n", qPrintable(config.error));
    PaperTrailClient::setDestination(config.paperTrailHost, config.paperTrailPort);
    DeploymentConfig::setCurrent(config);

    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    app.setStyleSheet(appStyleSheet());
}
