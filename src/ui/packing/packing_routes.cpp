#include "ui/packing/packing_routes.h"

#include "ui/packing/packer_table_info_page.h"
#include "ui/packing/packer_tables_list_page.h"
#include "ui/packing/phantom_box_page.h"
#include "ui/packing/press_sheet_boxing_page.h"
#include "ui/packing/product_item_page.h"
#include "ui/shell/route_table.h"

void addPackingRoutes(RouteTable &routes)
{
    routes.add<int>(Routes::pressSheetBoxingPage, [](const PageContext &context, const int &pressSheetId) {
        return new PressSheetBoxingPage(context, pressSheetId);
    });
    routes.addChecked(
        Routes::packerItemInfoPage,
        [](const QVariant &argument) {
            return argument.metaType() == QMetaType::fromType<QString>()
                && ProductItemFlow::readRequest(argument.toString()).has_value();
        },
        [](const PageContext &context, const QVariant &argument) {
            return new ProductItemPage(context, *ProductItemFlow::readRequest(argument.toString()));
        });
    routes.add<QList<ProductBox>>(Routes::phantomBoxPage, [](const PageContext &context, const QList<ProductBox> &boxes) {
        return new PhantomBoxPage(context, boxes);
    });
    routes.add(Routes::packerTablesListPage,
               [](const PageContext &context) { return new PackerTablesListPage(context); });
    routes.add<ProductTable>(Routes::packerTableInfoPage, [](const PageContext &context, const ProductTable &table) {
        return new PackerTableInfoPage(context, table);
    });
}
