/*
 * Registers the UV coater route: opening it with a basket builds a page with a flow of its own, on
 * the station's transport and preferences.
 */
#include "ui/uv_coater/uv_coater_routes.h"

#include "core/station/network_clients.h"
#include "core/station/station.h"
#include "core/workflow/uv_coater_flow.h"
#include "ui/shell/route_table.h"
#include "ui/uv_coater/uv_coater_page.h"

namespace {

std::shared_ptr<UvCoaterFlow> uvCoaterFlow(Station &station)
{
    NetworkClients &apis = station.networkClients();
    return std::make_shared<UvCoaterFlow>(apis.pressSheetsApi(), apis.quillonRestClient());
}

} // namespace

void addUvCoaterRoutes(RouteTable &routes, Station &station)
{
    // The station is captured by reference and has to outlive the route.
    routes.add<Basket>(Routes::uvCoaterPage, [&station](const PageContext &context, const Basket &basket) {
        return new UvCoaterPage(context, uvCoaterFlow(station), station.transport(), station.preferences(), basket);
    });
}
