/*
 * Registers a factory for each binning route, which builds the page together with the flow it
 * works on. A flow is made anew whenever a page opens, so pages share the station's API clients
 * but no workflow state. The factories keep a reference to the station, which therefore has to
 * outlive the route table.
 */
#include "ui/binning/binning_routes.h"

#include "core/station/network_clients.h"
#include "core/station/station.h"
#include "core/workflow/binning_in_flow.h"
#include "core/workflow/binning_out_flow.h"
#include "core/workflow/bins_flow.h"
#include "ui/binning/aisle_list_page.h"
#include "ui/binning/bin_info_page.h"
#include "ui/binning/binning_in_page.h"
#include "ui/binning/binning_menu_page.h"
#include "ui/binning/binning_out_page.h"
#include "ui/binning/bins_list_page.h"
#include "ui/shell/route_table.h"

namespace {

// The boxes are taken by value and moved on, so the flow owns a copy independent of the route's
// argument.
std::shared_ptr<BinningInFlow> binningInFlow(Station &station, QList<ProductBox> boxes)
{
    NetworkClients &apis = station.networkClients();
    return std::make_shared<BinningInFlow>(apis.binsApi(), apis.productBoxesApi(), std::move(boxes));
}

std::shared_ptr<BinningOutFlow> binningOutFlow(Station &station, ShipGroup group)
{
    NetworkClients &apis = station.networkClients();
    return std::make_shared<BinningOutFlow>(apis.productBoxesApi(), apis.shipGroupsApi(), std::move(group));
}

// Three routes use this kind of flow, each opening with its own instance.
std::shared_ptr<BinsFlow> binsFlow(Station &station)
{
    NetworkClients &apis = station.networkClients();
    return std::make_shared<BinsFlow>(apis.binsApi(), apis.labelsApi(), apis.shipGroupsApi());
}

} // namespace

void addBinningRoutes(RouteTable &routes, Station &station)
{
    // The menu needs neither a flow nor the station, so its factory captures nothing.
    routes.add(Routes::binningMenuPage, [](const PageContext &context) { return new BinningMenuPage(context); });
    // The template argument is the type the route's argument must have; whoever opens the route
    // has to pass exactly that.
    routes.add<QList<ProductBox>>(Routes::binningInPage,
                                  [&station](const PageContext &context, const QList<ProductBox> &boxes) {
                                      return new BinningInPage(context, binningInFlow(station, boxes));
                                  });
    routes.add<ShipGroup>(Routes::binningOutPage, [&station](const PageContext &context, const ShipGroup &group) {
        return new BinningOutPage(context, binningOutFlow(station, group));
    });
    routes.add(Routes::aisleListPage,
               [&station](const PageContext &context) { return new AisleListPage(context, binsFlow(station)); });
    // The page keeps the preferences by reference, so they too must live as long as the page does.
    routes.add<QList<Bin>>(Routes::binsListPage, [&station](const PageContext &context, const QList<Bin> &bins) {
        return new BinsListPage(context, binsFlow(station), station.preferences(), bins);
    });
    routes.add<Bin>(Routes::binInfoPage, [&station](const PageContext &context, const Bin &bin) {
        return new BinInfoPage(context, binsFlow(station), station.preferences(), bin);
    });
}
