#pragma once

class RouteTable;
class Station;

/// Adds the inventory pages to the station's route table.
void addInventoryRoutes(RouteTable &routes, Station &station);
