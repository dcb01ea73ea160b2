#pragma once

class RouteTable;

/// Adds the binning pages to the station's route table.
void addBinningRoutes(RouteTable &routes);
