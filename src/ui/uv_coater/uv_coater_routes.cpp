#include "ui/uv_coater/uv_coater_routes.h"

#include "core/station/network_clients.h"
#include "core/station/station.h"
#include "core/workflow/uv_coater_flow.h"
#include "ui/shell/route_table.h"
#include "ui/uv_coater/uv_coater_page.h"

namespace {

std::shared_ptr<UvCoaterFlow> uvCoaterFlow(const PageContext &context)
{
    NetworkClients &apis = context.station.networkClients();
    return std::make_shared<UvCoaterFlow>(apis.pressSheetsApi(), apis.quillonRestClient());
}

} // namespace

void addUvCoaterRoutes(RouteTable &routes)
{
    routes.add<Basket>(Routes::uvCoaterPage, [](const PageContext &context, const Basket &basket) {
        return new UvCoaterPage(context, uvCoaterFlow(context), basket);
    });
}
