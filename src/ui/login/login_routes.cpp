#include "ui/login/login_routes.h"

#include "ui/login/login_page.h"
#include "ui/shell/route_table.h"

void addLoginRoutes(RouteTable &routes, StationUpkeep &upkeep)
{
    routes.add(Routes::loginPage, [&upkeep](const PageContext &context) { return new LoginPage(context, upkeep); });
}
