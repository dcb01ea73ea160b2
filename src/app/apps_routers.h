#pragma once

class RouteTable;

/// Every station page of the feature folders, by route name.
class AppsRouters
{
public:
    /// Adds each feature folder's pages to the route table.
    static void addRoutes(RouteTable &routes);
};
