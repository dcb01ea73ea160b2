#include "ui/binning/binning_routes.h"

#include "ui/binning/aisle_list_page.h"
#include "ui/binning/bin_info_page.h"
#include "ui/binning/binning_in_page.h"
#include "ui/binning/binning_menu_page.h"
#include "ui/binning/binning_out_page.h"
#include "ui/binning/bins_list_page.h"
#include "ui/shell/route_table.h"

void addBinningRoutes(RouteTable &routes)
{
    routes.add(Routes::binningMenuPage, [](const PageContext &context) { return new BinningMenuPage(context); });
    routes.add<QList<ProductBox>>(Routes::binningInPage, [](const PageContext &context, const QList<ProductBox> &boxes) {
        return new BinningInPage(context, boxes);
    });
    routes.add<ShipGroup>(Routes::binningOutPage, [](const PageContext &context, const ShipGroup &group) {
        return new BinningOutPage(context, group);
    });
    routes.add(Routes::aisleListPage, [](const PageContext &context) { return new AisleListPage(context); });
    routes.add<QList<Bin>>(Routes::binsListPage, [](const PageContext &context, const QList<Bin> &bins) {
        return new BinsListPage(context, bins);
    });
    routes.add<Bin>(Routes::binInfoPage, [](const PageContext &context, const Bin &bin) { return new BinInfoPage(context, bin); });
}
