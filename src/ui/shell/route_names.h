#pragma once

#include <QLatin1String>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

struct Basket;
struct Bin;
struct Box;
struct OrderItem;
struct PrintingData;
struct ProductBox;
struct ProductTable;
struct ScannerRequest;
struct ShipGroup;
struct Tag;
struct TagsSheet;
class OperationEntity;

/// A route's name and the kind of argument its page takes: `void` for none, `std::optional<T>` for
/// a T that may be left out. Opening a route through its `RouteName` checks the argument's kind
/// when the call is compiled; opening it by name alone checks it when the page is built.
template<class Argument> struct RouteName {
    QLatin1String name;
    operator QString() const { return QString(name); }
};

/// Every route the station opens, by the name the navigator knows it by.
namespace Routes {
inline constexpr RouteName<void> loginPage{QLatin1String("loginPage")};
inline constexpr RouteName<void> appsPage{QLatin1String("appsPage")};
/// The station's health: its services, message bus, printers and who is signed in.
inline constexpr RouteName<void> stationStatusPage{QLatin1String("stationStatusPage")};
/// The `settingsPath` of the program whose proxy settings are edited.
inline constexpr RouteName<QString> proxySettingsPage{QLatin1String("proxySettingsPage")};
/// The path of the JSON file to edit.
inline constexpr RouteName<QString> jsonEditorPage{QLatin1String("jsonEditorPage")};
/// The code to look up; without one the page asks the scanner page first.
inline constexpr RouteName<std::optional<QString>> checkBarcodeOrQrCodePage{QLatin1String("checkBarcodeOrQrCodePage")};
inline constexpr RouteName<ScannerRequest> scannerPage{QLatin1String("scannerPage")};
inline constexpr RouteName<OperationEntity> singleOperationPage{QLatin1String("singleOperationPage")};
inline constexpr RouteName<Basket> uvCoaterPage{QLatin1String("uvCoaterPage")};
inline constexpr RouteName<ProductBox> updateProductBoxPage{QLatin1String("updateProductBoxPage")};
inline constexpr RouteName<PrintingData> printingMenuPage{QLatin1String("printingMenuPage")};
/// The PDF document's bytes.
inline constexpr RouteName<QByteArray> printingPage{QLatin1String("printingPage")};
inline constexpr RouteName<PrintingData> printersListPage{QLatin1String("printersListPage")};
/// The ZPL text.
inline constexpr RouteName<QString> printingZplPage{QLatin1String("printingZplPage")};
/// A box type or table name to prefill.
inline constexpr RouteName<std::optional<QString>> labelsCreatorPage{QLatin1String("labelsCreatorPage")};
/// The press sheet's id.
inline constexpr RouteName<int> pressSheetBoxingPage{QLatin1String("pressSheetBoxingPage")};
inline constexpr RouteName<QList<ProductBox>> phantomBoxPage{QLatin1String("phantomBoxPage")};
/// JSON text: {"productItem": the lot, "tableName": the packer table's name or the press sheet's id}.
inline constexpr RouteName<QString> packerItemInfoPage{QLatin1String("packerItemInfoPage")};
inline constexpr RouteName<QList<ProductBox>> binningInPage{QLatin1String("binningInPage")};
inline constexpr RouteName<ShipGroup> binningOutPage{QLatin1String("binningOutPage")};
inline constexpr RouteName<Bin> binInfoPage{QLatin1String("binInfoPage")};
inline constexpr RouteName<void> aisleListPage{QLatin1String("aisleListPage")};
/// The bins of one aisle.
inline constexpr RouteName<QList<Bin>> binsListPage{QLatin1String("binsListPage")};
inline constexpr RouteName<ShipGroup> updateShipGroupPage{QLatin1String("updateShipGroupPage")};
inline constexpr RouteName<ShipGroup> shippingMenuPage{QLatin1String("shippingMenuPage")};
inline constexpr RouteName<Tag> tagInfoPage{QLatin1String("tagInfoPage")};
inline constexpr RouteName<ProductTable> packerTableInfoPage{QLatin1String("packerTableInfoPage")};
inline constexpr RouteName<void> binningMenuPage{QLatin1String("binningMenuPage")};
/// true: only ship groups in bins (the binning menu's list).
inline constexpr RouteName<std::optional<bool>> shipGroupsListPage{QLatin1String("shipGroupsListPage")};
inline constexpr RouteName<void> labelsMenuPage{QLatin1String("labelsMenuPage")};
/// The box types to print a name label for.
inline constexpr RouteName<QList<Box>> boxListPage{QLatin1String("boxListPage")};
/// The box types to choose from; the page leaves with the chosen `Type`, or nothing after "Skip".
inline constexpr RouteName<QList<Box>> chooseBoxTypePage{QLatin1String("chooseBoxTypePage")};
/// Leaves with the number of sheets to print (an int), or nothing after "Back".
inline constexpr RouteName<void> chooseSheetsCountPage{QLatin1String("chooseSheetsCountPage")};
inline constexpr RouteName<TagsSheet> assignBoxPage{QLatin1String("assignBoxPage")};
/// JSON text: {"boxType": the type to bind, "tagsList": the tag ids chosen beforehand, "sheet": the sheet}.
inline constexpr RouteName<QString> assignTagsListPage{QLatin1String("assignTagsListPage")};
inline constexpr RouteName<void> packerTablesListPage{QLatin1String("packerTablesListPage")};
inline constexpr RouteName<void> nonPrintableProductListPage{QLatin1String("nonPrintableProductListPage")};
/// The order items of one product.
inline constexpr RouteName<QList<OrderItem>> orderItemsListPage{QLatin1String("orderItemsListPage")};
/// The session's scans (and print jobs) as the app bar's journal button shows them.
inline constexpr RouteName<void> scanJournalPage{QLatin1String("scanJournalPage")};
} // namespace Routes

/// How a route argument travels: the value itself; nothing for a left-out optional one.
template<class Argument> QVariant routeArgument(const Argument &argument)
{
    return QVariant::fromValue(argument);
}
template<class Argument> QVariant routeArgument(const std::optional<Argument> &argument)
{
    return argument ? QVariant::fromValue(*argument) : QVariant();
}
