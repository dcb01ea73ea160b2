#include "ui/shell/apps_routers.h"

#include "core/workflow/operation_entity.h"
#include "ui/inventory/non_printable_product_list_page.h"
#include "ui/inventory/order_items_list_page.h"
#include "ui/labels_creator/labels_creator_page.h"
#include "ui/operations/single_operation_page.h"
#include "ui/operations/update_product_box_page.h"
#include "ui/packing/packer_table_info_page.h"
#include "ui/packing/packer_tables_list_page.h"
#include "ui/packing/phantom_box_page.h"
#include "ui/packing/press_sheet_boxing_page.h"
#include "ui/packing/product_item_page.h"
#include "ui/printing/printers_list_page.h"
#include "ui/printing/printing_menu_page.h"
#include "ui/printing/printing_page.h"
#include "ui/printing/printing_zpl_page.h"
#include "ui/scan/check_barcode_or_qr_code_page.h"
#include "ui/scan/scanner_page.h"
#include "ui/settings/json_editor_page.h"
#include "ui/settings/proxy_settings_page.h"
#include "ui/shell/navigator.h"
#include "ui/shell/route_table.h"
#include "ui/uv_coater/uv_coater_page.h"

void AppsRouters::addRoutes(RouteTable &routes)
{
    // Station pages join this table as they are built; until then their routes fall back.
    routes.add<std::optional<QString>>(Routes::checkBarcodeOrQrCodePage,
                                       [](const PageContext &context, const std::optional<QString> &code) {
                                           return new CheckBarcodeOrQrCodePage(context, code.value_or(QString()));
                                       });
    routes.add<ScannerRequest>(Routes::scannerPage, [](const PageContext &context, const ScannerRequest &request) {
        return new ScannerPage(context, request);
    });
    // The page takes any of the four entity records as it is.
    routes.addChecked(
        Routes::singleOperationPage,
        [](const QVariant &argument) { return OperationEntity::fromVariant(argument).has_value(); },
        [](const PageContext &context, const QVariant &argument) {
            return new SingleOperationPage(context, *OperationEntity::fromVariant(argument));
        });
    routes.add<ProductBox>(Routes::updateProductBoxPage, [](const PageContext &context, const ProductBox &box) {
        return new UpdateProductBoxPage(context, box);
    });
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
    routes.add(Routes::nonPrintableProductListPage,
               [](const PageContext &context) { return new NonPrintableProductListPage(context); });
    routes.add<QList<OrderItem>>(Routes::orderItemsListPage, [](const PageContext &context, const QList<OrderItem> &items) {
        return new OrderItemsListPage(context, items);
    });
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
        return new PrintingZplPage(context, label);
    });
    routes.add<std::optional<QString>>(Routes::labelsCreatorPage,
                                       [](const PageContext &context, const std::optional<QString> &text) {
                                           return new LabelsCreatorPage(context, text.value_or(QString()));
                                       });
    routes.add<Basket>(Routes::uvCoaterPage, [](const PageContext &context, const Basket &basket) {
        return new UvCoaterPage(context, basket);
    });
    routes.add<QString>(Routes::proxySettingsPage, [](const PageContext &context, const QString &path) {
        return new ProxySettingsPage(context, path);
    });
    routes.add<QString>(Routes::jsonEditorPage, [](const PageContext &context, const QString &path) {
        return new JsonEditorPage(context, path);
    });
}

QCoro::Task<std::optional<ScannedCode>> AppsRouters::showScannerPage(Navigator &navigator, QString pageTitle,
                                                                     bool manualInputAllowed)
{
    const ScannerRequest request{pageTitle, manualInputAllowed};
    const QVariant result = co_await navigator.push(Routes::scannerPage, request);
    if (result.metaType() != QMetaType::fromType<ScannedCode>())
        co_return std::nullopt;
    co_return result.value<ScannedCode>();
}
