/*
 * Builds the boxing list of a press sheet from what is still to be boxed and what has been boxed
 * already. The flow gathers the sheet, its positions and their order items, then the boxes and
 * components made from it, each request waiting for the one before. The rules then group open
 * positions into lots, turn boxes and components into entries of the same shape and put the lots
 * first. They work only on what they are given, so the sheet has to be filled in before they run.
 */
#include "core/workflow/press_sheet_boxing.h"

#include "core/api/quillon/components_api.h"
#include "core/api/quillon/orders_api.h"
#include "core/api/quillon/press_sheet_items_api.h"
#include "core/api/quillon/press_sheets_api.h"
#include "core/api/quillon/product_boxes_api.h"
#include "core/data/workflow.h"

#include <algorithm>

namespace {

bool isRushContract(const QString &contract)
{
    const QString lower = contract.toLower();
    return lower == QLatin1String("rush") || lower == QLatin1String("fast");
}

// Previews, rush flag and expiry of a box or component come from the first position of its order item.
ProductItem fromFirstPositionOf(const PressSheet &sheet, int order, int orderItem, const QString &barcode)
{
    const auto position = std::find_if(sheet.items.begin(), sheet.items.end(), [&](const PressSheetItem &item) {
        return item.order == order && item.orderItemNumber == orderItem;
    });
    // Without this check the code below would read through the end iterator. The barcode is passed
    // in only for this message.
    if (position == sheet.items.end())
        throw StationException(StationException::Kind::BoxingList,
                               QStringLiteral("Cannot list %1: press sheet %2 has no position of order item %3-%4")
                                   .arg(barcode, QString::number(sheet.id), QString::number(order),
                                        QString::number(orderItem)));
    // Quantity and positions stay unset here, since they belong to the box or component and the
    // callers fill them in.
    ProductItem item;
    item.order = order;
    item.orderItem = orderItem;
    item.pressSheetId = sheet.id;
    item.frontPreview = position->orderItem.previewFrontMedium();
    item.backPreview = position->orderItem.previewBackMedium();
    item.isRush = isRushContract(position->contract);
    item.expiresAt = position->orderItem.expiresAt;
    return item;
}

} // namespace

// Order 12, item 3, signature 1 gives "12_3_1"; the underscores keep order 1, item 23 from giving
// the same key as order 12, item 3.
QString PressSheetBoxingRules::lotKey(const PressSheetItem &position)
{
    return QString::number(position.order) + QLatin1Char('_') + QString::number(position.orderItemNumber)
        + QLatin1Char('_') + QString::number(position.signature);
}

QList<BoxingEntry> PressSheetBoxingRules::lotsToBox(const PressSheet &sheet)
{
    QList<BoxingEntry> lots;
    // Holds indexes into `lots` rather than pointers, because appending to the list may move its
    // elements.
    QHash<QString, qsizetype> lotOfKey;
    for (const PressSheetItem &position : sheet.items) {
        if (position.isBlank || position.isProcessed || position.isReprinted)
            continue;
        const OrderItem &orderItem = position.orderItem;
        const QString key = lotKey(position);
        if (const auto found = lotOfKey.constFind(key); found != lotOfKey.constEnd()) {
            ProductItem &lot = lots[*found].item;
            lot.positions.append(position.position);
            // The cap is applied again at each position: with 100 still to box and two positions
            // of 60, the lot holds 60 after the first and min(100, 120) = 100 after the second.
            lot.quantity = std::min(orderItem.quantityToBox, lot.quantity + position.quantityToBox);
            continue;
        }
        ProductItem lot;
        lot.order = position.order;
        lot.orderItem = position.orderItemNumber;
        lot.frontPreview = orderItem.previewFrontMedium();
        lot.backPreview = orderItem.previewBackMedium();
        lot.pressSheetId = sheet.id;
        lot.quantity = std::min(orderItem.quantityToBox, position.quantityToBox);
        lot.isComponent = position.produces == QLatin1String("Component");
        lot.positions = {position.position};
        lot.isRush = isRushContract(position.contract);
        lot.expiresAt = orderItem.expiresAt;
        // The size before the append is the index the new lot is about to get, so this line has to
        // stay ahead of the append.
        lotOfKey.insert(key, lots.size());
        lots.append(BoxingEntry{lot, QString()});
    }
    if (sheet.isInlineProduction && !lots.isEmpty()) {
        // Inline production boxes the whole sheet as one lot: the first lot's item, every position.
        ProductItem merged = lots.first().item;
        // Only the positions are gathered from the other lots. Quantity, previews, rush flag and
        // expiry remain those of the first lot; the quantities are not added up. The positions end
        // up grouped by lot, not in sheet order.
        merged.isComponent = false;
        merged.positions.clear();
        for (const BoxingEntry &lot : std::as_const(lots))
            merged.positions += lot.item.positions;
        lots = {BoxingEntry{merged, QString()}};
    }
    return lots;
}

BoxingEntry PressSheetBoxingRules::boxEntry(const PressSheet &sheet, const ProductBox &box)
{
    // The sheet supplies only previews, rush flag and expiry; the quantity and positions come from
    // the box itself, as it may hold other amounts than the sheet would suggest.
    ProductItem item = fromFirstPositionOf(sheet, box.order, box.orderItem, box.barcode);
    item.boxType = box.productBoxType;
    item.quantity = box.quantity;
    item.positions = box.pressSheetItems;
    return BoxingEntry{item, box.barcode};
}

BoxingEntry PressSheetBoxingRules::componentEntry(const PressSheet &sheet, const Component &component)
{
    ProductItem item = fromFirstPositionOf(sheet, component.order, component.orderItem, component.barcode);
    item.quantity = component.quantity;
    item.positions = {component.pressSheetItem};
    item.isComponent = true;
    return BoxingEntry{item, component.barcode};
}

QList<BoxingEntry> PressSheetBoxingRules::displayOrder(QList<BoxingEntry> entries)
{
    // The predicate is true for lots without a box, which moves them to the front. A plain
    // std::partition could shuffle the entries inside both groups.
    std::stable_partition(entries.begin(), entries.end(), [](const BoxingEntry &entry) { return !entry.isBoxed(); });
    return entries;
}

PressSheetBoxingFlow::PressSheetBoxingFlow(ComponentsApi &componentsApi, OrdersApi &ordersApi,
                                           PressSheetItemsApi &pressSheetItemsApi, PressSheetsApi &pressSheetsApi,
                                           ProductBoxesApi &productBoxesApi)
    : m_componentsApi(componentsApi)
    , m_ordersApi(ordersApi)
    , m_pressSheetItemsApi(pressSheetItemsApi)
    , m_pressSheetsApi(pressSheetsApi)
    , m_productBoxesApi(productBoxesApi)
{
}

QCoro::Task<PressSheetBoxingFlow::BoxingList> PressSheetBoxingFlow::load(
    QString pressSheetId, std::function<void(const PressSheet &)> boxingNeeded)
{
    BoxingList list;
    list.sheet = co_await m_pressSheetsApi.fetchPressSheet(pressSheetId);
    list.sheet = co_await m_pressSheetItemsApi.fillPressSheetWithItems(list.sheet);
    // The callback may be empty. It runs to its end before the next request goes out, and an
    // exception from it would end the loading.
    if (workflowStatusOf(list.sheet.workflow, WorkflowAction::boxing) == WorkflowStatus::needs && boxingNeeded)
        boxingNeeded(list.sheet);
    // Has to be finished before the list is built: lots and entries read quantities, previews and
    // expiry from the order item of each position.
    co_await m_ordersApi.findOrderItemsForPressSheet(list.sheet);
    const QueryMap bySheet{{QStringLiteral("press_sheet"), QString::number(list.sheet.id)}};
    const QList<ProductBox> boxes = co_await m_productBoxesApi.searchProductBoxes(bySheet);
    const QList<Component> components = co_await m_componentsApi.searchComponents(bySheet);

    QList<BoxingEntry> entries = PressSheetBoxingRules::lotsToBox(list.sheet);
    for (const ProductBox &box : boxes) {
        // A box whose order item has no position on the sheet throws here and fails the whole
        // load, so no shortened list is returned.
        entries.append(PressSheetBoxingRules::boxEntry(list.sheet, box));
        list.boxed.insert(box.barcode, OperationEntity(box));
    }
    for (const Component &component : components) {
        entries.append(PressSheetBoxingRules::componentEntry(list.sheet, component));
        // Boxes and components share one map. Should two have the same barcode, the one inserted
        // last stays in the map, while both keep their line in the entries.
        list.boxed.insert(component.barcode, OperationEntity(component));
    }
    list.entries = PressSheetBoxingRules::displayOrder(std::move(entries));
    co_return list;
}
