#include "ui/apps/apps_routes.h"

#include "core/api/dravo/dravo_api.h"
#include "core/network/rest_client.h"
#include "core/station/network_clients.h"
#include "core/station/station.h"
#include "ui/apps/apps_page.h"
#include "ui/shell/route_table.h"

void addAppsRoutes(RouteTable &routes, Station &station)
{
    // Built once the station is signed in: its services know the operator and the site by then.
    routes.add(Routes::appsPage, [&station](const PageContext &context) {
        NetworkClients &apis = station.networkClients();
        return new AppsPage(context, station.awsS3Utils(), station.appSettings(), apis.quillonRestClient().user(),
                            QUrl(apis.dravoApi().baseUrl()));
    });
}
