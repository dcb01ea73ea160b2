/*
 * Ties the station's route names to the pages they open, and offers a ready-made way to ask for a
 * scan. addRoutes fills the table with small factories that turn a page context and the route's
 * argument into a new page. Most routes name their argument type and receive it already typed;
 * three take the raw QVariant and bring their own check, because the type alone does not settle
 * whether the argument is usable. showScannerPage goes the other way: it pushes one of these
 * routes through the navigator, waits for the page to close and unpacks its result.
 */
#include "ui/shell/apps_routers.h"

#include "core/box_tagging/assign_tags_request.h"
#include "core/workflow/operation_entity.h"
#include "ui/binning/aisle_list_page.h"
#include "ui/binning/bin_info_page.h"
#include "ui/binning/binning_in_page.h"
#include "ui/binning/binning_menu_page.h"
#include "ui/binning/binning_out_page.h"
#include "ui/binning/bins_list_page.h"
#include "ui/box_tagging/assign_box_page.h"
#include "ui/box_tagging/assign_tags_list_page.h"
#include "ui/box_tagging/box_list_page.h"
#include "ui/box_tagging/choose_box_type_page.h"
#include "ui/box_tagging/choose_sheets_count_page.h"
#include "ui/box_tagging/labels_menu_page.h"
#include "ui/box_tagging/tag_info_page.h"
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
#include "ui/shipping/ship_groups_list_page.h"
#include "ui/shipping/shipping_page.h"
#include "ui/shipping/update_ship_group_page.h"
#include "ui/settings/json_editor_page.h"
#include "ui/settings/proxy_settings_page.h"
#include "ui/shell/navigator.h"
#include "ui/shell/route_table.h"
#include "ui/uv_coater/uv_coater_page.h"

// The factories capture nothing, so the table can keep them after this function returns; all they
// need comes in through the context and the argument. Several routes share an argument type, as
// ShipGroup does for binning out, updating and shipping, so the route name alone decides which
// page opens.
void AppsRouters::addRoutes(RouteTable &routes)
{
    // Station pages join this table as they are built; until then their routes fall back.
    routes.add<std::optional<QString>>(Routes::checkBarcodeOrQrCodePage,
                                       [](const PageContext &context, const std::optional<QString> &code) {
                                           // The code is optional: without one the page gets an
                                           // empty string, so it cannot tell "no code" from "an
                                           // empty code".
                                           return new CheckBarcodeOrQrCodePage(context, code.value_or(QString()));
                                       });
    // showScannerPage pushes this route with a ScannerRequest; change the argument type in both
    // places together.
    routes.add<ScannerRequest>(Routes::scannerPage, [](const PageContext &context, const ScannerRequest &request) {
        return new ScannerPage(context, request);
    });
    // The page takes any of the four entity records as it is.
    routes.addChecked(
        Routes::singleOperationPage,
        [](const QVariant &argument) { return OperationEntity::fromVariant(argument).has_value(); },
        [](const PageContext &context, const QVariant &argument) {
            // Dereferencing is sound only because the check above has accepted this same argument;
            // fromVariant runs once for the check and again here. Loosen the check and this would
            // read an empty optional.
            return new SingleOperationPage(context, *OperationEntity::fromVariant(argument));
        });
    routes.add<ProductBox>(Routes::updateProductBoxPage, [](const PageContext &context, const ProductBox &box) {
        return new UpdateProductBoxPage(context, box);
    });
    routes.add<int>(Routes::pressSheetBoxingPage, [](const PageContext &context, const int &pressSheetId) {
        return new PressSheetBoxingPage(context, pressSheetId);
    });
    // The argument is text that must also parse as a request, which a type alone cannot express,
    // hence the separate check.
    routes.addChecked(
        Routes::packerItemInfoPage,
        [](const QVariant &argument) {
            // The type is compared before toString() because QVariant converts freely: an int 42
            // would become "42" and could go on to the parser as if text had been passed.
            return argument.metaType() == QMetaType::fromType<QString>()
                && ProductItemFlow::readRequest(argument.toString()).has_value();
        },
        [](const PageContext &context, const QVariant &argument) {
            // Parses the text a second time, since the check hands back only yes or no. Both calls
            // must use the same parser, or the dereference loses its guarantee.
            return new ProductItemPage(context, *ProductItemFlow::readRequest(argument.toString()));
        });
    // The list goes to the page as it is; an empty one is not turned away by this factory.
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
    // Opened without an argument, the page gets false, the same as when a caller passes false
    // outright.
    routes.add<std::optional<bool>>(Routes::shipGroupsListPage,
                                    [](const PageContext &context, const std::optional<bool> &binsOnly) {
                                        return new ShipGroupsListPage(context, binsOnly.value_or(false));
                                    });
    routes.add<ShipGroup>(Routes::updateShipGroupPage, [](const PageContext &context, const ShipGroup &group) {
        return new UpdateShipGroupPage(context, group);
    });
    // The route is called shippingMenuPage but the class behind it is ShippingPage; search for
    // both when following this path.
    routes.add<ShipGroup>(Routes::shippingMenuPage, [](const PageContext &context, const ShipGroup &group) {
        return new ShippingPage(context, group);
    });
    routes.add<PrintingData>(Routes::printingMenuPage, [](const PageContext &context, const PrintingData &job) {
        return new PrintingMenuPage(context, job);
    });
    // Takes the PDF bytes themselves, whereas printingZplPage below takes its label as a QString.
    routes.add<QByteArray>(Routes::printingPage, [](const PageContext &context, const QByteArray &pdf) {
        return new PrintingPage(context, pdf);
    });
    routes.add<PrintingData>(Routes::printersListPage, [](const PageContext &context, const PrintingData &job) {
        return new PrintersListPage(context, job);
    });
    routes.add<QString>(Routes::printingZplPage, [](const PageContext &context, const QString &label) {
        return new PrintingZplPage(context, label);
    });
    // As with the barcode check page, a missing text becomes an empty string, so the page can be
    // opened with nothing filled in.
    routes.add<std::optional<QString>>(Routes::labelsCreatorPage,
                                       [](const PageContext &context, const std::optional<QString> &text) {
                                           return new LabelsCreatorPage(context, text.value_or(QString()));
                                       });
    routes.add(Routes::labelsMenuPage, [](const PageContext &context) { return new LabelsMenuPage(context); });
    routes.add<QList<Box>>(Routes::boxListPage, [](const PageContext &context, const QList<Box> &boxes) {
        return new BoxListPage(context, boxes);
    });
    routes.add<QList<Box>>(Routes::chooseBoxTypePage, [](const PageContext &context, const QList<Box> &boxes) {
        return new ChooseBoxTypePage(context, boxes);
    });
    routes.add(Routes::chooseSheetsCountPage,
               [](const PageContext &context) { return new ChooseSheetsCountPage(context); });
    routes.add<TagsSheet>(Routes::assignBoxPage, [](const PageContext &context, const TagsSheet &sheet) {
        return new AssignBoxPage(context, sheet);
    });
    // Works like packerItemInfoPage: a QString that must also parse, here as an AssignTagsRequest.
    routes.addChecked(
        Routes::assignTagsListPage,
        [](const QVariant &argument) {
            return argument.metaType() == QMetaType::fromType<QString>()
                && AssignTagsRequest::fromText(argument.toString()).has_value();
        },
        [](const PageContext &context, const QVariant &argument) {
            // Relies on the check having parsed this same text; the request is read again and not
            // carried over.
            return new AssignTagsListPage(context, *AssignTagsRequest::fromText(argument.toString()));
        });
    routes.add<Tag>(Routes::tagInfoPage, [](const PageContext &context, const Tag &tag) {
        return new TagInfoPage(context, tag);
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

// The title is taken by value because this is a coroutine: its frame keeps the copy while the
// scanner page is open, when a caller's temporary would be long gone. The navigator is only
// referenced, so it must outlive the wait.
QCoro::Task<std::optional<ScannedCode>> AppsRouters::showScannerPage(Navigator &navigator, QString pageTitle,
                                                                     bool manualInputAllowed)
{
    const ScannerRequest request{pageTitle, manualInputAllowed};
    // Suspends here until the pushed page gives its result; the code below runs only after that.
    const QVariant result = co_await navigator.push(Routes::scannerPage, request);
    // Leaving without a scan gives a result that holds no ScannedCode, and so does anything else
    // of another type. The test is needed because value<ScannedCode>() on such a variant would
    // return a default-built code, which the caller would take for a real scan.
    if (result.metaType() != QMetaType::fromType<ScannedCode>())
        co_return std::nullopt;
    co_return result.value<ScannedCode>();
}
