#pragma once

class RouteTable;
class Station;

/// Adds the box-tagging pages to the station's route table.
void addBoxTaggingRoutes(RouteTable &routes, Station &station);
