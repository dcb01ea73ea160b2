#pragma once

class RouteTable;

/// Adds the inventory pages to the station's route table.
void addInventoryRoutes(RouteTable &routes);
