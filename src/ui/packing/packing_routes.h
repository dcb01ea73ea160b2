#pragma once

class RouteTable;
class Station;

/// Adds the packing pages to the station's route table.
void addPackingRoutes(RouteTable &routes, Station &station);
