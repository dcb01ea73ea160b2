#pragma once

class RouteTable;

/// Adds the box-tagging pages to the station's route table.
void addBoxTaggingRoutes(RouteTable &routes);
