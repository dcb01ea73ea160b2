#pragma once

class RouteTable;
class Station;

/// Adds the UV coating pages to the station's route table.
void addUvCoaterRoutes(RouteTable &routes, Station &station);
