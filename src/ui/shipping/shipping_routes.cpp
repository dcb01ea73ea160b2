/*
 * Connects three route names with functions that build their pages. Each opening creates a page
 * with a new flow made from the station's network clients, so pages do not share a flow. The
 * functions hold the station by reference, so it must outlive the route table.
 */
#include "ui/shipping/shipping_routes.h"

#include "core/station/network_clients.h"
#include "core/station/station.h"
#include "core/workflow/ship_groups_flow.h"
#include "core/workflow/shipping_flow.h"
#include "ui/shell/route_table.h"
#include "ui/shipping/ship_groups_list_page.h"
#include "ui/shipping/shipping_page.h"
#include "ui/shipping/update_ship_group_page.h"

namespace {

std::shared_ptr<ShipGroupsFlow> shipGroupsFlow(Station &station)
{
    NetworkClients &apis = station.networkClients();
    return std::make_shared<ShipGroupsFlow>(apis.binsApi(), apis.shipGroupsApi(), apis.varrickApi());
}

std::shared_ptr<ShippingFlow> shippingFlow(Station &station)
{
    NetworkClients &apis = station.networkClients();
    return std::make_shared<ShippingFlow>(apis.ordersApi(), apis.productBoxesApi(), apis.shipGroupsApi(),
                                          apis.printProviderApi(), apis.varrickApi());
}

} // namespace

void addShippingRoutes(RouteTable &routes, Station &station)
{
    // The argument is optional: an empty one counts as false and lists the ship groups without the
    // bins restriction.
    routes.add<std::optional<bool>>(
        Routes::shipGroupsListPage, [&station](const PageContext &context, const std::optional<bool> &binsOnly) {
            return new ShipGroupsListPage(context, shipGroupsFlow(station), binsOnly.value_or(false));
        });
    routes.add<ShipGroup>(Routes::updateShipGroupPage, [&station](const PageContext &context, const ShipGroup &group) {
        return new UpdateShipGroupPage(context, shipGroupsFlow(station), group);
    });
    routes.add<ShipGroup>(Routes::shippingMenuPage, [&station](const PageContext &context, const ShipGroup &group) {
        // The page keeps references to the transport and the preferences, not copies.
        return new ShippingPage(context, shippingFlow(station), station.transport(), station.preferences(), group);
    });
}
