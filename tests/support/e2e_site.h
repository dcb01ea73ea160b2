#pragma once

#include <QString>

#include <memory>

class QuillonStationApp;
class SiteSim;
class Station;

/// What every end-to-end test stands on: the private broker and cupsd, the site simulator on that
/// broker serving the station's deployment configuration, and the station's window.
namespace E2eSite {

/// The operator who approves sign-ins on the phone.
inline const QString operatorEmail = QStringLiteral("operator@quillon.test");
/// The phone's exchange on the private broker.
inline const QString exchange = QStringLiteral("quillon-mobile.events");
/// A queue of the private cupsd that prints on the simulator's printer port (see addPrinterQueue).
inline const QString printerQueue = QStringLiteral("SimZebra");

/// Checks the private peers, moves HOME into `home` (programs from the store land below it), starts
/// the simulator on the broker, loads its deployment configuration into the station (its remote log
/// writes to the simulator from then on) and names the station: an LV station, version 1.4.2.
/// "" when all is ready, else why not.
QString prepare(SiteSim &sim, Station &station, const QString &home);

/// Adds printerQueue to the private cupsd; "" or why not.
QString addPrinterQueue(const SiteSim &sim);
/// Takes printerQueue away again.
void removePrinterQueue();

/// Opens the station's window at 1280×800 and waits for its login page: the sign-in code shown and
/// the bus listened to. Fails the test function when that does not come.
void startStation(std::unique_ptr<QuillonStationApp> &app, Station &station);

} // namespace E2eSite
