#include "ui/printing/printing_routes.h"

#include "core/workflow/printing_zpl_flow.h"
#include "core/station/network_clients.h"
#include "core/station/station.h"
#include "ui/printing/printers_list_page.h"
#include "ui/printing/printing_menu_page.h"
#include "ui/printing/printing_page.h"
#include "ui/printing/printing_zpl_page.h"
#include "ui/shell/route_table.h"

void addPrintingRoutes(RouteTable &routes)
{
    routes.add<PrintingData>(Routes::printingMenuPage, [](const PageContext &context, const PrintingData &job) {
        return new PrintingMenuPage(context, job);
    });
    routes.add<QByteArray>(Routes::printingPage, [](const PageContext &context, const QByteArray &pdf) {
        return new PrintingPage(context, pdf);
    });
    routes.add<PrintingData>(Routes::printersListPage, [](const PageContext &context, const PrintingData &job) {
        return new PrintersListPage(context, job);
    });
    routes.add<QString>(Routes::printingZplPage, [](const PageContext &context, const QString &label) {
        NetworkClients &apis = context.station.networkClients();
        return new PrintingZplPage(
            context, std::make_shared<PrintingZplFlow>(apis.labelPrinterInfoApi(), apis.lprPrinterApi()), label);
    });
}
