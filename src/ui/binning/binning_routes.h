#pragma once

class RouteTable;
class Station;

/// Adds the binning pages to the station's route table.
void addBinningRoutes(RouteTable &routes, Station &station);
