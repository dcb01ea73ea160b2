#pragma once

class RouteTable;
class Station;

/// Adds the apps page, the station's home once an operator is signed in.
void addAppsRoutes(RouteTable &routes, Station &station);
