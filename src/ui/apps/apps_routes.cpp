#include "ui/apps/apps_routes.h"

#include "ui/apps/apps_page.h"
#include "ui/shell/route_table.h"

void addAppsRoutes(RouteTable &routes)
{
    routes.add(Routes::appsPage, [](const PageContext &context) { return new AppsPage(context); });
}
