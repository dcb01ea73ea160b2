#pragma once

#include "ui/shell/page_context.h"
#include "ui/shell/route_table.h"

#include <QString>
#include <QVariant>

class QWidget;
class StationUpkeep;

/// The navigator's route factory (made by the station window): logs every page change, builds
/// the login page over `upkeep`, the apps page and every station page of `AppsRouters`, and
/// "No Page Found" for the rest.
class Routers
{
public:
    /// `upkeep` outlives the routers and their pages.
    explicit Routers(StationUpkeep &upkeep);

    QWidget *generateRouters(const PageContext &context, const QString &name, const QVariant &argument) const;
    /// The argument as written in the route log line ("" for none).
    static QString argumentText(const QVariant &argument);
    /// "App version: …, Page: …[, arguments: …]" (arguments only under 200 characters).
    static QString routeLogLine(const QString &version, const QString &name, const QVariant &argument);

private:
    RouteTable m_routes;
};
