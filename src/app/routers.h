#pragma once

#include "ui/shell/page_context.h"
#include "ui/shell/route_table.h"

#include <QString>
#include <QVariant>

class QWidget;
class Station;
class StationUpkeep;

/// The navigator's route factory (made by the station window): logs every page change, builds
/// the login page over `upkeep`, the apps page and every station page of `AppsRouters`, each with
/// what it uses of `station`, and "No Page Found" for the rest.
class Routers
{
public:
    /// `station` and `upkeep` outlive the routers and their pages.
    Routers(Station &station, StationUpkeep &upkeep);

    QWidget *generateRouters(const PageContext &context, const QString &name, const QVariant &argument) const;
    /// The argument as written in the route log line ("" for none).
    static QString argumentText(const QVariant &argument);
    /// "App version: …, Page: …[, arguments: …]" (arguments only under 200 characters).
    static QString routeLogLine(const QString &version, const QString &name, const QVariant &argument);

private:
    Station &m_station;
    RouteTable m_routes;
};
