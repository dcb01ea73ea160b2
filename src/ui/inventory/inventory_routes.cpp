/*
 * Registers the inventory pages: the product list gets a new flow at each opening and reads its
 * own data through it, while the order items page gets its items ready-made as the route's
 * argument.
 */
#include "ui/inventory/inventory_routes.h"

#include "core/station/network_clients.h"
#include "core/station/station.h"
#include "core/workflow/inventory_flow.h"
#include "ui/inventory/non_printable_product_list_page.h"
#include "ui/inventory/order_items_list_page.h"
#include "ui/shell/route_table.h"

namespace {

std::shared_ptr<InventoryFlow> inventoryFlow(Station &station)
{
    NetworkClients &apis = station.networkClients();
    return std::make_shared<InventoryFlow>(apis.ordersApi());
}

} // namespace

void addInventoryRoutes(RouteTable &routes, Station &station)
{
    // The station is captured by reference and must outlive the route.
    routes.add(Routes::nonPrintableProductListPage, [&station](const PageContext &context) {
        return new NonPrintableProductListPage(context, inventoryFlow(station));
    });
    routes.add<QList<OrderItem>>(Routes::orderItemsListPage, [](const PageContext &context, const QList<OrderItem> &items) {
        return new OrderItemsListPage(context, items);
    });
}
