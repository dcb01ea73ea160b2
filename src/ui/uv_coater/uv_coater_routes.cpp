#include "ui/uv_coater/uv_coater_routes.h"

#include "ui/shell/route_table.h"
#include "ui/uv_coater/uv_coater_page.h"

void addUvCoaterRoutes(RouteTable &routes)
{
    routes.add<Basket>(Routes::uvCoaterPage, [](const PageContext &context, const Basket &basket) {
        return new UvCoaterPage(context, basket);
    });
}
