/*
 * Registers the factories that open the two settings pages for a file path.
 */
#include "ui/settings/settings_routes.h"

#include "core/station/network_clients.h"
#include "core/workflow/proxy_settings_flow.h"
#include "core/station/station.h"
#include "ui/settings/json_editor_page.h"
#include "ui/settings/proxy_settings_page.h"
#include "ui/shell/route_table.h"

namespace {

std::shared_ptr<ProxySettingsFlow> proxySettingsFlow(Station &station)
{
    NetworkClients &apis = station.networkClients();
    return std::make_shared<ProxySettingsFlow>(apis.dravoApi());
}

} // namespace

void addSettingsRoutes(RouteTable &routes, Station &station)
{
    // The lambda keeps a reference to the station, so the station must outlive the route table's
    // use of it. Each call builds a new flow for its page.
    routes.add<QString>(Routes::proxySettingsPage, [&station](const PageContext &context, const QString &path) {
        return new ProxySettingsPage(context, proxySettingsFlow(station), path);
    });
    routes.add<QString>(Routes::jsonEditorPage, [](const PageContext &context, const QString &path) {
        return new JsonEditorPage(context, path);
    });
}
