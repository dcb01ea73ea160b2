/*
 * Groups a packer table's lots by order, brings them into line with their order items, and sends
 * the requests that read tables, remove lots and box them. The static functions do no requests and
 * build on each other's results: ordersOf gives the numbers fetchOrderItems takes, and the items
 * it fetches go with the groups of groupLots into applyOrderItems. Lots found stale there are only
 * reported; taking them off the table is a separate call to removeLots or removeLotsRegardless.
 */
#include "core/workflow/packer_table_flow.h"

#include "core/api/kelvane/product_table_api.h"
#include "core/api/quillon/orders_api.h"
#include "core/api/quillon/press_sheet_items_api.h"
#include "core/api/quillon/product_boxes_api.h"
#include "core/api/varrick/varrick_api.h"
#include "core/base/error_text.h"
#include "core/platform/log_categories.h"
#include "core/workflow/phantom_box_helper.h"

#include <algorithm>

namespace {

// Started and left to run: `tables` is the station's and outlives it.
QCoro::Task<> removeRegardless(ProductTableApi &tables, QString tableName, QStringList ids)
{
    // Nobody awaits this coroutine, so an exception leaving it would reach no one; it has to be
    // caught and logged here. The name and ids are taken by value because the caller's strings may
    // be gone before the answer comes.
    try {
        co_await tables.removeProductTable(tableName, ids);
    } catch (...) {
        // A lot that stays comes back the next time the table is read; the log says why it stayed.
        qCInfo(lcNet).noquote() << "Lots" << ids.join(QStringLiteral(", ")) << "stay on table" << tableName << "-"
                                << errorText(std::current_exception());
    }
}

} // namespace

PackerTableFlow::Groups PackerTableFlow::groupLots(const QList<ProductItem> &lots)
{
    Groups result;
    for (const ProductItem &lot : lots) {
        // Set aside before the grouping, since the order number of an unreadable lot can't be
        // relied on to place it.
        if (lot.isUndecodable()) {
            result.unreadable.append(lot);
            continue;
        }
        // A group is created with its first lot in it and so is never empty, which is what makes
        // the first() calls here and in the sort below valid.
        const auto group = std::find_if(result.groups.begin(), result.groups.end(),
                                        [&](const QList<ProductItem> &g) { return g.first().order == lot.order; });
        if (group == result.groups.end())
            result.groups.append({lot});
        else
            group->append(lot);
    }
    // Must run before the lots inside the groups are sorted: the key is the lot met first on the
    // table, and the later sort may put another one in front. If order 7 lists item 2 due Tuesday
    // and then item 1 due Monday, the group is placed by Tuesday, though item 1 is shown first.
    std::stable_sort(result.groups.begin(), result.groups.end(), [](const auto &a, const auto &b) {
        const QDateTime &ae = a.first().expiresAt;
        const QDateTime &be = b.first().expiresAt;
        return ae != be ? ae < be : a.first().order < b.first().order;
    });
    for (QList<ProductItem> &group : result.groups) {
        std::stable_sort(group.begin(), group.end(),
                         [](const ProductItem &a, const ProductItem &b) { return a.orderItem < b.orderItem; });
    }
    return result;
}

QList<int> PackerTableFlow::ordersOf(const QList<ProductItem> &lots)
{
    QList<int> orders;
    for (const ProductItem &lot : lots) {
        // The contains test keeps each order once, at the place where it first appears.
        if (!lot.isUndecodable() && !orders.contains(lot.order))
            orders.append(lot.order);
    }
    return orders;
}

std::optional<OrderItem> PackerTableFlow::orderItemOf(const ProductItem &lot, const QList<OrderItem> &items)
{
    const auto item = std::find_if(items.begin(), items.end(), [&](const OrderItem &i) {
        // Both numbers must match, as an item number only identifies an item within its order.
        return i.order == lot.order && i.number == lot.orderItem;
    });
    return item == items.end() ? std::nullopt : std::optional<OrderItem>(*item);
}

QList<ProductItem> PackerTableFlow::applyOrderItems(QList<QList<ProductItem>> &groups, const QList<OrderItem> &items)
{
    QList<ProductItem> stale;
    for (QList<ProductItem> &group : groups) {
        for (ProductItem &lot : group) {
            // A lot without a match is skipped and keeps its quantity and isSingle as they were.
            const std::optional<OrderItem> item = orderItemOf(lot, items);
            if (!item)
                continue;
            // A stale lot is copied into the result but also stays in its group, so the caller has
            // to drop it from there.
            if (item->quantityToBox == 0)
                stale.append(lot);
            else if (item->quantityToBox < lot.quantity)
                lot.quantity = item->quantityToBox;
            // Compared after the lowering, and with the full ordered quantity rather than what is
            // left to box. For an item of 100 with 30 left, a lot of 50 becomes 30 and is not
            // single; a lot of 100 with all 100 left is.
            lot.isSingle = lot.quantity == item->quantity;
        }
    }
    return stale;
}

QString PackerTableFlow::staleLine(const QString &tableName, const ProductItem &lot)
{
    // One arg() call with all four values fills the places in a single pass, so a "%2" inside a
    // table name is not taken for a placeholder.
    return QStringLiteral("Remove from %1 order %2-%3 QTY-%4")
        .arg(tableName, QString::number(lot.order), QString::number(lot.orderItem), QString::number(lot.quantity));
}

PackerTableFlow::PackerTableFlow(OrdersApi &ordersApi, PressSheetItemsApi &pressSheetItemsApi,
                                 ProductBoxesApi &productBoxesApi, ProductTableApi &productTableApi,
                                 VarrickApi &varrickApi)
    : m_ordersApi(ordersApi)
    , m_pressSheetItemsApi(pressSheetItemsApi)
    , m_productBoxesApi(productBoxesApi)
    , m_productTableApi(productTableApi)
    , m_varrickApi(varrickApi)
{
}

QCoro::Task<QList<ProductTable>> PackerTableFlow::fetchTables()
{
    co_return co_await m_productTableApi.fetchProductTables();
}

QCoro::Task<ProductTable> PackerTableFlow::fetchTable(QString name)
{
    co_return co_await m_productTableApi.fetchProductTable(name);
}

QCoro::Task<QList<OrderItem>> PackerTableFlow::fetchOrderItems(QList<int> orders)
{
    co_return co_await m_ordersApi.findOrderItemsForOrderIds(orders);
}

QCoro::Task<> PackerTableFlow::removeLots(QString tableName, QStringList ids)
{
    co_await m_productTableApi.removeProductTable(tableName, ids);
}

void PackerTableFlow::removeLotsRegardless(const QString &tableName, const QStringList &ids)
{
    // Dropping the task does not cancel it: a QCoro coroutine starts at once and runs on by
    // itself. It holds the API and not this flow, so the flow may go away in the meantime.
    [[maybe_unused]] auto removing = removeRegardless(m_productTableApi, tableName, ids);
}

QCoro::Task<QList<ProductBox>> PackerTableFlow::createPhantomBoxes(QString tagCode, QList<ProductItem> lots)
{
    // The helper lives in this coroutine's frame, so it has to be awaited here; handing its task
    // back unawaited would leave that task with a destroyed helper.
    PhantomBoxHelper phantoms(m_pressSheetItemsApi, m_productBoxesApi, m_varrickApi);
    co_return co_await phantoms.createPhantomBoxes(tagCode, lots);
}
