/*
 * Registers a factory for each of the four printing routes, pairing a route name and its argument
 * type with a lambda that builds the page from the station's services. The services are asked for
 * when a page is built, not when the route is added. The lambdas hold the station by reference, so
 * it must outlive every use of the table's factories.
 */
#include "ui/printing/printing_routes.h"

#include "core/workflow/printing_zpl_flow.h"
#include "core/station/network_clients.h"
#include "core/station/station.h"
#include "ui/printing/printers_list_page.h"
#include "ui/printing/printing_menu_page.h"
#include "ui/printing/printing_page.h"
#include "ui/printing/printing_zpl_page.h"
#include "ui/shell/route_table.h"

void addPrintingRoutes(RouteTable &routes, Station &station)
{
    routes.add<PrintingData>(Routes::printingMenuPage, [&station](const PageContext &context, const PrintingData &job) {
        return new PrintingMenuPage(context, station.lprService(), station.amqpClient(), station.preferences(),
                                    station.platform(), job);
    });
    routes.add<QByteArray>(Routes::printingPage, [&station](const PageContext &context, const QByteArray &pdf) {
        return new PrintingPage(context, station.lprService(), station.platform(), station.paperTrail(), pdf);
    });
    routes.add<PrintingData>(Routes::printersListPage, [&station](const PageContext &context, const PrintingData &job) {
        return new PrintersListPage(context, station.lprService(), station.preferences(), station.paperTrail(),
                                    station.appSettings().appId, job);
    });
    // Each opened page gets a flow of its own, shared because the page also hands it to runFlow
    // beside its requests.
    routes.add<QString>(Routes::printingZplPage, [&station](const PageContext &context, const QString &label) {
        NetworkClients &apis = station.networkClients();
        return new PrintingZplPage(context,
                                   std::make_shared<PrintingZplFlow>(apis.labelPrinterInfoApi(), apis.lprPrinterApi()),
                                   station.printJobFollower(), label);
    });
}
