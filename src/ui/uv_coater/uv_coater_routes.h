#pragma once

class RouteTable;

/// Adds the UV coating pages to the station's route table.
void addUvCoaterRoutes(RouteTable &routes);
