/*
 * Prepares application-wide state between making the station and making its window. A
 * configuration that did not load is reported on stderr but does not stop the start.
 */
#include "app/station_startup.h"

#include "core/platform/platform.h"
#include "core/station/station.h"
#include "ui/shell/app_style.h"

#include <QApplication>
#include <QLocale>
#include <QTimer>
#include <cstdio>

void prepareStation(QApplication &app, Station &station)
{
    station.startIdentity();
    // The version arrives after the first page is up, as the platform answers.
    QTimer::singleShot(0, &app, [&station] { station.appSettings().version = station.platform().programVersion(); });

    const DeploymentConfig &config = station.deploymentConfig();
    if (!config.isLoaded())
        std::fprintf(stderr, "quillon-station: %s\n", qPrintable(config.error));

    // Must precede the window: the default reaches only locale objects made after this call.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    applyStationStyle(app);
}
