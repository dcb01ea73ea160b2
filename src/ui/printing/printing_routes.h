#pragma once

class RouteTable;
class Station;

/// Adds the printing pages to the station's route table.
void addPrintingRoutes(RouteTable &routes, Station &station);
