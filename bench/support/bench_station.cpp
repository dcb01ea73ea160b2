/*
 * Signs in by pumping one event loop through two waits: first for the code that the upkeep's
 * coroutine delivers, then, once the simulator has been told to approve it, for the upkeep's
 * signal.
 */
#include "bench_station.h"

#include "site_sim.h"

#include "core/station/station_upkeep.h"

namespace BenchStation {

QString signInByPhone(SiteSim &sim, StationUpkeep &upkeep, const QString &email, const QString &location,
                      int timeoutMs)
{
    QString code;
    bool failed = false;
    // The pointers come in as parameters because a coroutine keeps copies of those, while captures
    // would stay in the lambda object.
    auto issuing = [](StationUpkeep *upkeep, QString *out, bool *failed) -> QCoro::Task<> {
        try {
            *out = co_await upkeep->updateAppCode();
        } catch (...) {
            *failed = true;
        }
    };
    [[maybe_unused]] auto running = issuing(&upkeep, &code, &failed);
    if (!waitFor([&] { return !code.isEmpty() || failed; }, timeoutMs) || failed)
        return QStringLiteral("no application code from the simulator");
    bool signedIn = false;
    // Connected before the approval is sent, so a signal raised during the request still counts.
    const QMetaObject::Connection connection =
        QObject::connect(&upkeep, &StationUpkeep::signedIn, [&signedIn] { signedIn = true; });
    sim.request("POST", QStringLiteral("/_sim/approve"),
                {{"appCode", code.toStdString()}, {"email", email.toStdString()}, {"location", location.toStdString()}});
    const bool done = waitFor([&] { return signedIn; }, timeoutMs);
    QObject::disconnect(connection);
    return done ? QString() : QStringLiteral("the phone's approval never signed the operator in");
}

} // namespace BenchStation
