#pragma once

class RouteTable;
class Station;

/// Every station page of the feature folders, by route name.
class AppsRouters
{
public:
    /// Adds each feature folder's pages to the route table, each page with what it uses of `station`.
    static void addRoutes(RouteTable &routes, Station &station);
};
