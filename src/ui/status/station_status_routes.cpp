/*
 * Registers the status page's route; each opening builds a fresh StationStatus on the station and
 * its upkeep for the page.
 */
#include "ui/status/station_status_routes.h"

#include "core/station/station_status.h"
#include "ui/shell/route_table.h"
#include "ui/status/station_status_page.h"

void addStationStatusRoutes(RouteTable &routes, Station &station, StationUpkeep &upkeep)
{
    routes.add(Routes::stationStatusPage, [&station, &upkeep](const PageContext &context) {
        return new StationStatusPage(context, new StationStatus(station, upkeep));
    });
}
