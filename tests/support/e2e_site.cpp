/*
 * Builds the surroundings of an end-to-end run in steps: peers, simulator, station settings, print
 * queue, window. prepare comes first, because the queue needs the simulator's port and the window
 * is built on the configured station. Steps that return a text stop at the first problem and pass
 * its reason on.
 */
#include "e2e_site.h"

#include "cups_peer.h"
#include "site_sim.h"
#include "test_broker.h"

#include "core/settings/app_settings.h"
#include "core/settings/deployment_config.h"
#include "core/station/station.h"
#include "core/station/station_upkeep.h"
#include "app/quillon_station_app.h"

#include <QDateTime>
#include <QTest>

namespace E2eSite {

QString prepare(SiteSim &sim, Station &station, const QString &home)
{
    // Checked before anything is changed, so a missing peer leaves HOME and the simulator
    // untouched.
    QString problem = TestBroker::unavailableReason();
    if (problem.isEmpty())
        problem = CupsPeer::unavailableReason();
    if (!problem.isEmpty())
        return problem;
    qputenv("HOME", home.toLocal8Bit());
    // The station's bus settings always name the broker's root virtual host.
    problem = sim.start(SiteSim::brokerArguments(TestBroker::rabbitSettings(exchange), QStringLiteral("/")));
    if (!problem.isEmpty())
        return problem;
    const DeploymentConfig config = sim.deploymentConfig();
    if (!config.isLoaded())
        return config.error;
    station.setDeploymentConfig(config);
    AppSettings &settings = station.appSettings();
    settings.appId = makeAppId(QDateTime::currentDateTime());
    settings.appName = QStringLiteral("Quillon-Station");
    settings.version = QStringLiteral("1.4.2");
    settings.defaultLocation = QStringLiteral("LV");
    return {};
}

QString addPrinterQueue(const SiteSim &sim)
{
    QString output;
    // The port is written into the queue's address, so the simulator must already have it.
    if (!CupsPeer::lpadmin({QStringLiteral("-p"), printerQueue, QStringLiteral("-E"), QStringLiteral("-v"),
                            QStringLiteral("socket://127.0.0.1:%1").arg(sim.printerPort())},
                           &output))
        return QStringLiteral("CUPS peer: cannot add the queue %1: %2").arg(printerQueue, output);
    return {};
}

void removePrinterQueue()
{
    // Can be called when the peer is missing; lpadmin's result is ignored.
    if (CupsPeer::unavailableReason().isEmpty())
        CupsPeer::lpadmin({QStringLiteral("-x"), printerQueue});
}

void startStation(std::unique_ptr<QuillonStationApp> &app, Station &station)
{
    app = std::make_unique<QuillonStationApp>(station, QStringLiteral("Quillon-Station"));
    app->resize(1280, 800);
    app->show();
    // On timeout the macro returns from this function only; a caller that must stop checks
    // QTest::currentTestFailed().
    QTRY_VERIFY_WITH_TIMEOUT(!app->upkeep().appCode().isEmpty(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(app->upkeep().isListening(), 30000);
}

} // namespace E2eSite
