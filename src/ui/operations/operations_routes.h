#pragma once

class RouteTable;
class Station;

/// Adds the single-operation and product-box pages to the station's route table.
void addOperationsRoutes(RouteTable &routes, Station &station);
