/*
 * Turns a route name and argument into a page widget for the navigator, leaving a log line for
 * each request. The constructor fills the route table once; after that generateRouters only reads
 * it, so routes are fixed for the window's life.
 */
#include "app/routers.h"

#include "app/apps_routers.h"
#include "core/network/paper_trail_client.h"
#include "core/station/station.h"
#include "ui/apps/apps_routes.h"
#include "ui/login/login_routes.h"
#include "ui/shell/not_found_page.h"
#include "ui/status/station_status_routes.h"

#include <QMetaType>

Routers::Routers(Station &station, StationUpkeep &upkeep)
    : m_station(station)
{
    addLoginRoutes(m_routes, station, upkeep);
    addAppsRoutes(m_routes, station);
    addStationStatusRoutes(m_routes, station, upkeep);
    AppsRouters::addRoutes(m_routes, station);
}

QString Routers::argumentText(const QVariant &argument)
{
    // An invalid variant has no type name, so without this early return it would end up as
    // "Instance of ''".
    if (!argument.isValid())
        return {};
    if (argument.typeId() == QMetaType::Bool)
        return argument.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (argument.canConvert<QString>())
        return argument.toString();
    // Records have no short text form; name their type like any other object.
    return QStringLiteral("Instance of '%1'").arg(QString::fromLatin1(argument.metaType().name()));
}

QString Routers::routeLogLine(const QString &version, const QString &name, const QVariant &argument)
{
    // An argument text of 200 characters or more is left out whole, not cut: 199 characters are
    // logged, 200 are not. This keeps a received PDF, whose bytes convert to text, from flooding
    // the log.
    QString line = QStringLiteral("App version: ") + version + QStringLiteral(", Page: ") + name;
    if (argument.isValid()) {
        const QString text = argumentText(argument);
        if (text.size() < 200)
            line += QStringLiteral(", arguments: ") + text;
    }
    return line;
}

QWidget *Routers::generateRouters(const PageContext &context, const QString &name, const QVariant &argument) const
{
    // Logged before the page is built, so a page that refuses its argument still leaves its name
    // in the log, followed by the warning.
    PaperTrailClient &log = m_station.paperTrail();
    log.sendInfoMessageToPaperTrail(routeLogLine(m_station.appSettings().version, name, argument));
    try {
        if (QWidget *page = m_routes.build(context, name, argument))
            return page;
    } catch (const RouteArgumentError &refusal) {
        log.sendWarningMessageToPaperTrail(QString::fromUtf8(refusal.what()));
        throw;
    }
    // Reached only when the table gives back null; a refused argument leaves by the rethrow above,
    // for the caller to handle.
    return new NotFoundPage(context);
}
