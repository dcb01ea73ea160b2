#include "core/workflow/phantom_box_flow.h"

#include "core/api/quillon/orders_api.h"
#include "core/api/quillon/press_sheet_items_api.h"
#include "core/api/quillon/product_boxes_api.h"
#include "core/api/varrick/varrick_api.h"
#include "core/workflow/phantom_box_helper.h"

#include <algorithm>

namespace {

qint64 phantomNumber(const ProductBox &box)
{
    const qsizetype dash = box.barcode.lastIndexOf(QLatin1Char('-'));
    if (dash < 0)
        return 0;
    const QString number = box.barcode.mid(dash + 1);
    bool ok = !number.isEmpty()
              && std::all_of(number.begin(), number.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    const qint64 value = ok ? number.toLongLong(&ok) : 0;
    if (!ok)
        throw StationException(
            StationException::Kind::PhantomBarcode,
            QStringLiteral("Cannot sort phantom boxes: \"%1\" does not end in a number").arg(box.barcode));
    return value;
}

} // namespace

QList<ProductBox> PhantomBoxFlow::sortedByPhantomNumber(QList<ProductBox> boxes)
{
    QList<std::pair<qint64, ProductBox>> numbered;
    numbered.reserve(boxes.size());
    for (const ProductBox &box : std::as_const(boxes))
        numbered.append({phantomNumber(box), box});
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<ProductBox> sorted;
    sorted.reserve(numbered.size());
    for (const auto &entry : std::as_const(numbered))
        sorted.append(entry.second);
    return sorted;
}

QList<std::optional<OrderItem>> PhantomBoxFlow::orderItemsOfBoxes(const QList<ProductBox> &boxes,
                                                                  const QList<OrderItem> &fetched)
{
    QList<std::optional<OrderItem>> items;
    items.reserve(boxes.size());
    for (const ProductBox &box : boxes) {
        const auto item = std::find_if(fetched.begin(), fetched.end(), [&](const OrderItem &candidate) {
            return candidate.order == box.order && candidate.number == box.orderItem;
        });
        items.append(item == fetched.end() ? std::nullopt : std::optional<OrderItem>(*item));
    }
    return items;
}

PhantomBoxFlow::PhantomBoxFlow(OrdersApi &ordersApi, PressSheetItemsApi &pressSheetItemsApi,
                               ProductBoxesApi &productBoxesApi, VarrickApi &varrickApi)
    : m_ordersApi(ordersApi)
    , m_pressSheetItemsApi(pressSheetItemsApi)
    , m_productBoxesApi(productBoxesApi)
    , m_varrickApi(varrickApi)
{
}

QCoro::Task<PhantomBoxFlow::PhysicalBox> PhantomBoxFlow::load(QList<ProductBox> boxes)
{
    PhysicalBox physical;
    physical.boxes = sortedByPhantomNumber(std::move(boxes));
    QList<int> orders;
    for (const ProductBox &box : std::as_const(physical.boxes))
        orders.append(box.order);
    const QList<OrderItem> fetched = co_await m_ordersApi.findOrderItemsForOrderIds(orders);
    physical.orderItems = orderItemsOfBoxes(physical.boxes, fetched);
    co_return physical;
}

QCoro::Task<QList<ProductBox>> PhantomBoxFlow::boxesOfLabel(QString code)
{
    PhantomBoxHelper phantoms(m_pressSheetItemsApi, m_productBoxesApi, m_varrickApi);
    co_return co_await phantoms.boxesOfLabel(code);
}

QCoro::Task<PhantomBoxFlow::Added> PhantomBoxFlow::addBoxes(QList<ProductBox> boxes, QList<ProductBox> moving)
{
    Added added{std::move(boxes), {}};
    try {
        if (m_addFailed) {
            // A move whose answer was lost may have gone through: the physical box as the server
            // holds it now, so no barcode is given twice and no box is asked for under its old code.
            const QString label = PhantomBoxHelper::phantomBoxId(added.boxes.first().barcode);
            const QList<ProductBox> held = co_await boxesOfLabel(label);
            if (!held.isEmpty())
                added.boxes = sortedByPhantomNumber(held);
        }
        if (added.boxes.size() == 1) {
            PhantomBoxHelper phantoms(m_pressSheetItemsApi, m_productBoxesApi, m_varrickApi);
            const ProductBox phantom = co_await phantoms.changeBoxToPhantomBoxIfNeeded(added.boxes.first());
            added.boxes.first() = phantom;
        }
        const QString boxType = added.boxes.first().productBoxType;
        // One after the other: each new barcode depends on the boxes moved before it.
        for (const ProductBox &box : std::as_const(moving)) {
            const QString barcode = PhantomBoxHelper::nextPhantomIdWithNumber(added.boxes);
            const ProductBox moved = co_await m_productBoxesApi.updateProductBox(box.barcode, barcode, boxType);
            added.boxes.append(moved);
        }
        m_addFailed = false;
    } catch (...) {
        added.failure = std::current_exception();
        m_addFailed = true;
    }
    co_return added;
}
