/*
 * Registers the login page; its factory holds references to the station and the upkeep, so both
 * must outlive the route table.
 */
#include "ui/login/login_routes.h"

#include "core/station/station.h"
#include "ui/login/login_page.h"
#include "ui/shell/route_table.h"

void addLoginRoutes(RouteTable &routes, Station &station, StationUpkeep &upkeep)
{
    routes.add(Routes::loginPage, [&station, &upkeep](const PageContext &context) {
        return new LoginPage(context, upkeep, station.appSettings(), station.deploymentConfig(), station.paperTrail());
    });
}
