#pragma once

class RouteTable;

/// Adds the program-settings pages to the station's route table.
void addSettingsRoutes(RouteTable &routes);
