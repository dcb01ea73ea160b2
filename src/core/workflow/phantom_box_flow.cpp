#include "core/workflow/phantom_box_flow.h"

#include "core/api/quillon/orders_api.h"
#include "core/api/quillon/press_sheet_items_api.h"
#include "core/api/quillon/product_boxes_api.h"
#include "core/api/varrick/varrick_api.h"
#include "core/network/custom_exception.h"
#include "core/network/if_found.h"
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
    QList<ProductBox> boxes = co_await phantoms.boxesOfLabel(code);
    // The box of a move that got no answer is scanned again by the code it had: the server may have
    // renamed it already, and then it is found under its new code.
    if (boxes.isEmpty() && m_unansweredMove && m_unansweredMove->from == code) {
        const std::optional<ProductBox> moved = co_await ifFound(m_productBoxesApi.fetchProductBox(m_unansweredMove->to));
        if (moved)
            boxes.append(*moved);
    }
    co_return boxes;
}

QCoro::Task<PhantomBoxFlow::Added> PhantomBoxFlow::addBoxes(QList<ProductBox> boxes, QList<ProductBox> moving)
{
    Added added{std::move(boxes), {}};
    QString label = added.boxes.isEmpty() ? QString() : PhantomBoxHelper::phantomBoxId(added.boxes.first().barcode);
    std::optional<Move> trying;
    try {
        if (m_addFailed) {
            // A move whose answer was lost may have gone through: the physical box as the server
            // holds it now, so no barcode is given twice and no box is asked for under its old code.
            const QList<ProductBox> held = co_await boxesOfLabel(label);
            if (!held.isEmpty())
                added.boxes = sortedByPhantomNumber(held);
        }
        if (added.boxes.size() == 1) {
            PhantomBoxHelper phantoms(m_pressSheetItemsApi, m_productBoxesApi, m_varrickApi);
            const ProductBox phantom = co_await phantoms.changeBoxToPhantomBoxIfNeeded(added.boxes.first());
            added.boxes.first() = phantom;
            label = PhantomBoxHelper::phantomBoxId(phantom.barcode);
        }
        const QString boxType = added.boxes.first().productBoxType;
        // One after the other: each new barcode depends on the boxes moved before it.
        for (const ProductBox &box : std::as_const(moving)) {
            // A box the physical box holds already (a move that went through unanswered) is not
            // renamed again.
            const auto isThisBox = [&box, this](const ProductBox &own) {
                return own.barcode == box.barcode
                       || (m_unansweredMove && m_unansweredMove->from == box.barcode && m_unansweredMove->to == own.barcode);
            };
            if (std::any_of(added.boxes.cbegin(), added.boxes.cend(), isThisBox))
                continue;
            const QString barcode = PhantomBoxHelper::nextPhantomIdWithNumber(added.boxes);
            trying = Move{box.barcode, barcode};
            const ProductBox moved = co_await m_productBoxesApi.updateProductBox(box.barcode, barcode, boxType);
            trying.reset();
            added.boxes.append(moved);
        }
        m_addFailed = false;
        m_unansweredMove.reset();
    } catch (...) {
        added.failure = std::current_exception();
        m_addFailed = true;
        // Without an answer the move may have gone through.
        if (trying && !isRefusal(added.failure))
            m_unansweredMove = trying;
    }
    if (m_unansweredMove && !label.isEmpty()) {
        // What the server holds now is what the page shows, so a box that moved without an answer
        // is in the list and is not scanned in again under its new code.
        try {
            const QList<ProductBox> held = co_await boxesOfLabel(label);
            if (!held.isEmpty())
                added.boxes = sortedByPhantomNumber(held);
        } catch (...) {
            // The list stays as far as the answers went; the next try reads it again.
        }
    }
    co_return added;
}
