/*
 * Ties each packing route to a factory that builds its page from the argument given on navigation.
 * Each factory makes a new flow from the station's API clients and hands it to the page as a
 * shared pointer, so no two pages are given the same flow object. The factories capture the
 * station by reference, so the station must live as long as they can be called.
 */
#include "ui/packing/packing_routes.h"

#include "core/station/network_clients.h"
#include "core/station/station.h"
#include "core/workflow/packer_table_flow.h"
#include "core/workflow/phantom_box_flow.h"
#include "core/workflow/press_sheet_boxing.h"
#include "core/workflow/product_item_flow.h"
#include "ui/packing/packer_table_info_page.h"
#include "ui/packing/packer_tables_list_page.h"
#include "ui/packing/phantom_box_page.h"
#include "ui/packing/press_sheet_boxing_page.h"
#include "ui/packing/product_item_page.h"
#include "ui/shell/route_table.h"

namespace {

std::shared_ptr<PackerTableFlow> packerTableFlow(Station &station)
{
    NetworkClients &apis = station.networkClients();
    return std::make_shared<PackerTableFlow>(apis.ordersApi(), apis.pressSheetItemsApi(), apis.productBoxesApi(),
                                             apis.productTableApi(), apis.varrickApi());
}

std::shared_ptr<PhantomBoxFlow> phantomBoxFlow(Station &station)
{
    NetworkClients &apis = station.networkClients();
    return std::make_shared<PhantomBoxFlow>(apis.ordersApi(), apis.pressSheetItemsApi(), apis.productBoxesApi(),
                                            apis.varrickApi());
}

std::shared_ptr<PressSheetBoxingFlow> pressSheetBoxingFlow(Station &station)
{
    NetworkClients &apis = station.networkClients();
    return std::make_shared<PressSheetBoxingFlow>(apis.componentsApi(), apis.ordersApi(), apis.pressSheetItemsApi(),
                                                  apis.pressSheetsApi(), apis.productBoxesApi());
}

// ProductItemPage keeps this one object across its scans, since it asks it about an unanswered
// creation before it opens the scanner again.
std::shared_ptr<ProductItemFlow> productItemFlow(Station &station)
{
    NetworkClients &apis = station.networkClients();
    return std::make_shared<ProductItemFlow>(apis.ordersApi(), apis.pressSheetItemsApi(), apis.productBoxesApi(),
                                             apis.componentsApi(), apis.productTableApi(), apis.varrickApi());
}

} // namespace

void addPackingRoutes(RouteTable &routes, Station &station)
{
    routes.add<int>(Routes::pressSheetBoxingPage, [&station](const PageContext &context, const int &pressSheetId) {
        return new PressSheetBoxingPage(context, pressSheetBoxingFlow(station), station.transport(), pressSheetId);
    });
    // The argument is the text form of a lot, so its type alone does not say whether a page can be
    // built from it. The check therefore parses it as well, and text that readRequest() answers
    // with an empty optional does not pass.
    routes.addChecked(
        Routes::packerItemInfoPage,
        [](const QVariant &argument) {
            // The type is compared first because toString() also converts other types: an int 5
            // would become the text "5" and reach the parser.
            return argument.metaType() == QMetaType::fromType<QString>()
                && ProductItemFlow::readRequest(argument.toString()).has_value();
        },
        [&station](const PageContext &context, const QVariant &argument) {
            // The text is parsed a second time here, and the dereference relies on the check above
            // having accepted this same argument.
            return new ProductItemPage(context, productItemFlow(station), station.transport(), station.paperTrail(),
                                       *ProductItemFlow::readRequest(argument.toString()));
        });
    routes.add<QList<ProductBox>>(
        Routes::phantomBoxPage, [&station](const PageContext &context, const QList<ProductBox> &boxes) {
            return new PhantomBoxPage(context, phantomBoxFlow(station), station.transport(), boxes);
        });
    routes.add(Routes::packerTablesListPage, [&station](const PageContext &context) {
        return new PackerTablesListPage(context, packerTableFlow(station));
    });
    // The whole table travels as the argument, wrapped into a QVariant by
    // PackerTablesListPage::openTable().
    routes.add<ProductTable>(Routes::packerTableInfoPage,
                             [&station](const PageContext &context, const ProductTable &table) {
                                 return new PackerTableInfoPage(context, packerTableFlow(station), station.transport(),
                                                                station.paperTrail(), table);
                             });
}
