#include "ui/shipping/shipping_routes.h"

#include "ui/shell/route_table.h"
#include "ui/shipping/ship_groups_list_page.h"
#include "ui/shipping/shipping_page.h"
#include "ui/shipping/update_ship_group_page.h"

void addShippingRoutes(RouteTable &routes)
{
    routes.add<std::optional<bool>>(Routes::shipGroupsListPage,
                                    [](const PageContext &context, const std::optional<bool> &binsOnly) {
                                        return new ShipGroupsListPage(context, binsOnly.value_or(false));
                                    });
    routes.add<ShipGroup>(Routes::updateShipGroupPage, [](const PageContext &context, const ShipGroup &group) {
        return new UpdateShipGroupPage(context, group);
    });
    routes.add<ShipGroup>(Routes::shippingMenuPage, [](const PageContext &context, const ShipGroup &group) {
        return new ShippingPage(context, group);
    });
}
