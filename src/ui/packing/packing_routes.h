#pragma once

class RouteTable;

/// Adds the packing pages to the station's route table.
void addPackingRoutes(RouteTable &routes);
