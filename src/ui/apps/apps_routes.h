#pragma once

class RouteTable;

/// Adds the apps page, the station's home once an operator is signed in.
void addAppsRoutes(RouteTable &routes);
