#pragma once

class RouteTable;

/// Adds the single-operation and product-box pages to the station's route table.
void addOperationsRoutes(RouteTable &routes);
