#pragma once

class RouteTable;
class Station;
class StationUpkeep;

/// Adds the station status page, which shows the state of `upkeep` (it outlives the route table's pages).
void addStationStatusRoutes(RouteTable &routes, Station &station, StationUpkeep &upkeep);
