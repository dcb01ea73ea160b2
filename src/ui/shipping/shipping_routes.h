#pragma once

class RouteTable;

/// Adds the shipping pages to the station's route table.
void addShippingRoutes(RouteTable &routes);
