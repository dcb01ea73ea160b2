#include "ui/inventory/inventory_routes.h"

#include "ui/inventory/non_printable_product_list_page.h"
#include "ui/inventory/order_items_list_page.h"
#include "ui/shell/route_table.h"

void addInventoryRoutes(RouteTable &routes)
{
    routes.add(Routes::nonPrintableProductListPage,
               [](const PageContext &context) { return new NonPrintableProductListPage(context); });
    routes.add<QList<OrderItem>>(Routes::orderItemsListPage, [](const PageContext &context, const QList<OrderItem> &items) {
        return new OrderItemsListPage(context, items);
    });
}
