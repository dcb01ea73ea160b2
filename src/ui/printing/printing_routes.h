#pragma once

class RouteTable;

/// Adds the printing pages to the station's route table.
void addPrintingRoutes(RouteTable &routes);
