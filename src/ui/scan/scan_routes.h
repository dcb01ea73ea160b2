#pragma once

class RouteTable;

/// Adds the scanning pages to the station's route table.
void addScanRoutes(RouteTable &routes);
