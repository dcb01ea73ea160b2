#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>

class SiteSim;
class StationUpkeep;

namespace BenchStation {

/// Runs the event loop until `done` holds or `timeoutMs` passes; false on the timeout.
template<class Done> bool waitFor(Done done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

/// Signs the station in as the phone does: the code the upkeep shows, approved at the simulator for
/// `email` at `location`. "" once the upkeep says signed in, else why not.
QString signInByPhone(SiteSim &sim, StationUpkeep &upkeep, const QString &email, const QString &location,
                      int timeoutMs);

} // namespace BenchStation
