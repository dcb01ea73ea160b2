#pragma once

class RouteTable;
class Station;
class StationUpkeep;

/// Adds the login page, which shows the state of `upkeep` (it outlives the route table's pages).
void addLoginRoutes(RouteTable &routes, Station &station, StationUpkeep &upkeep);
