#pragma once

#include "core/data/order_item.h"
#include "core/data/product_box.h"
#include "core/base/station_exception.h"

#include <QList>
#include <QString>

#include <optional>
#include <qcoro/qcorotask.h>

class OrdersApi;
class PressSheetItemsApi;
class ProductBoxesApi;
class VarrickApi;

/// The phantom box page's work: the product boxes of one physical box in phantom-number order with
/// their order items, and moving further boxes into that physical box. Failures are thrown as the
/// services raised them.
class PhantomBoxFlow
{
public:
    /// The physical box as the page shows it.
    struct PhysicalBox {
        QList<ProductBox> boxes;
        /// For each box, in box order, its own order item (none when the answer held none for it).
        QList<std::optional<OrderItem>> orderItems;
    };
    /// What "Add Product Box" did: the page's boxes with those moved in so far, and why it stopped
    /// early (empty when every box was moved).
    struct Added {
        QList<ProductBox> boxes;
        std::exception_ptr failure;
    };

    /// Smallest phantom number first; a plain box (no "-") counts as 0, boxes of one number keep
    /// their order. Throws a `PhantomBarcode` failure for a number part that is not a decimal number.
    static QList<ProductBox> sortedByPhantomNumber(QList<ProductBox> boxes);
    /// One entry per box, in box order: the first fetched order item with the box's order and item
    /// number, so a missing or repeated item never shifts another box's picture and expiry.
    static QList<std::optional<OrderItem>> orderItemsOfBoxes(const QList<ProductBox> &boxes,
                                                            const QList<OrderItem> &fetched);

    /// Requests go out through these APIs, which outlive every request.
    PhantomBoxFlow(OrdersApi &ordersApi, PressSheetItemsApi &pressSheetItemsApi, ProductBoxesApi &productBoxesApi,
                   VarrickApi &varrickApi);

    /// Sorts the boxes and fetches the order items of their orders.
    QCoro::Task<PhysicalBox> load(QList<ProductBox> boxes);
    /// The boxes a scanned code stands for: the box with that barcode, else the phantom boxes of the
    /// label (empty when there are none). The box of a move that got no answer is also found by the
    /// code it had before.
    QCoro::Task<QList<ProductBox>> boxesOfLabel(QString code);
    /// Moves `moving` into the physical box of `boxes`, one after the other: a single plain box of the
    /// page becomes a phantom box first; each moved box takes the next free phantom barcode and the
    /// box type of the page's first box. After a try that failed, the physical box is read again
    /// first (a move whose answer was lost may have gone through), a box it holds already is not moved
    /// again, and after a move that got no answer the boxes come back as the server holds them.
    QCoro::Task<Added> addBoxes(QList<ProductBox> boxes, QList<ProductBox> moving);

private:
    OrdersApi &m_ordersApi;
    PressSheetItemsApi &m_pressSheetItemsApi;
    ProductBoxesApi &m_productBoxesApi;
    VarrickApi &m_varrickApi;
    bool m_addFailed = false;
    /// A barcode change that got no answer: the box's code before it and the code it was to get.
    struct Move {
        QString from;
        QString to;
    };
    std::optional<Move> m_unansweredMove;
};
