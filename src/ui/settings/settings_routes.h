#pragma once

class RouteTable;
class Station;

/// Adds the program-settings pages to the station's route table.
void addSettingsRoutes(RouteTable &routes, Station &station);
