#pragma once

class RouteTable;
class Station;

/// Adds the scanning pages to the station's route table.
void addScanRoutes(RouteTable &routes, Station &station);
