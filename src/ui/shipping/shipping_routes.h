#pragma once

class RouteTable;
class Station;

/// Adds the shipping pages to the station's route table.
void addShippingRoutes(RouteTable &routes, Station &station);
