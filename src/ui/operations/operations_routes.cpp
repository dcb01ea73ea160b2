/*
 * Registers the two operation pages and builds the workflow each one runs on. Whenever a page is
 * made, its factory creates a new flow from the station's API clients, so pages share the clients
 * but not a flow. The single-operation route tests its argument with a check of its own, while the
 * box route names the type it takes.
 */
#include "ui/operations/operations_routes.h"

#include "core/station/network_clients.h"
#include "core/station/station.h"
#include "core/workflow/operation_entity.h"
#include "core/workflow/single_operation_flow.h"
#include "core/workflow/update_product_box_flow.h"
#include "ui/operations/single_operation_page.h"
#include "ui/operations/update_product_box_page.h"
#include "ui/shell/route_table.h"

namespace {

std::shared_ptr<SingleOperationFlow> singleOperationFlow(Station &station)
{
    NetworkClients &apis = station.networkClients();
    return std::make_shared<SingleOperationFlow>(apis.binsApi(), apis.componentsApi(), apis.ordersApi(),
                                                 apis.pressSheetItemsApi(), apis.pressSheetsApi(),
                                                 apis.productBoxesApi(), apis.shipGroupsApi(), apis.varrickApi());
}

std::shared_ptr<UpdateProductBoxFlow> updateProductBoxFlow(Station &station)
{
    NetworkClients &apis = station.networkClients();
    return std::make_shared<UpdateProductBoxFlow>(apis.ordersApi(), apis.productBoxesApi(), apis.varrickApi());
}

} // namespace

void addOperationsRoutes(RouteTable &routes, Station &station)
{
    // The page takes any of the four entity records as it is.
    routes.addChecked(
        Routes::singleOperationPage,
        [](const QVariant &argument) { return OperationEntity::fromVariant(argument).has_value(); },
        [&station](const PageContext &context, const QVariant &argument) {
            // The dereference relies on the check registered above, which accepts an argument only
            // when this same conversion yields a value.
            return new SingleOperationPage(context, singleOperationFlow(station), station.transport(),
                                           *OperationEntity::fromVariant(argument));
        });
    routes.add<ProductBox>(Routes::updateProductBoxPage, [&station](const PageContext &context, const ProductBox &box) {
        return new UpdateProductBoxPage(context, updateProductBoxFlow(station), station.transport(), box);
    });
}
