#pragma once

#include "core/data/order_item.h"
#include "core/data/product_item.h"
#include "core/network/url_builder.h"

#include <QList>
#include <QPair>
#include <QString>
#include <qcoro/qcorotask.h>

class OrdersApi;

/// The non-printable products still to box (taken from stock rather than printed), by product and
/// most urgent first, and the lot the product item page boxes for one of their order items.
class InventoryFlow
{
public:
    /// One product's order items, earliest expiry first.
    using ProductItems = QPair<QString, QList<OrderItem>>;

    /// The order items asked for: one page of 100 valid, non-printable, non-mailing items that still
    /// need boxing.
    static QueryMap nonPrintableQuery();
    /// Items sorted by expiry (stable), grouped by product name in the order of each product's most
    /// urgent item.
    static QList<ProductItems> byProduct(QList<OrderItem> items);
    /// The lot of a whole order item without a press sheet.
    static ProductItem productItemFor(const OrderItem &item);

    /// Requests go out through these APIs, which outlive every request.
    explicit InventoryFlow(OrdersApi &ordersApi);
    QCoro::Task<QList<ProductItems>> fetchNonPrintableOrderItems();

private:
    OrdersApi &m_ordersApi;
};
