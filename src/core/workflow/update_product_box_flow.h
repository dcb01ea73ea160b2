#pragma once

#include "core/data/order_item.h"
#include "core/data/product_box.h"
#include "core/data/tag.h"

#include <QString>
#include <qcoro/qcorotask.h>

class OrdersApi;
class ProductBoxesApi;
class VarrickApi;

/// The requests behind the update product box page; failures are thrown as the services raised them.
class UpdateProductBoxFlow
{
public:
    /// Requests go out through these APIs, which outlive every request.
    UpdateProductBoxFlow(OrdersApi &ordersApi, ProductBoxesApi &productBoxesApi, VarrickApi &varrickApi);

    /// The order item the box belongs to (its previews and quantities).
    QCoro::Task<OrderItem> fetchOrderItem(ProductBox box);
    /// The box with its new quantity; a quantity of 0 is not sent and the box comes back as it is.
    QCoro::Task<ProductBox> updateQuantity(ProductBox box, int quantity);
    /// The tag scanned for the box's new physical box.
    QCoro::Task<Tag> fetchTag(QString code);
    /// The box moved into the tag's physical box: the tag's code and box type. After a move that
    /// failed, the server may have made it without an answer reaching the station: the next request
    /// first looks for the box under the tag's code, so it is not asked for under a code it lost (and
    /// a box already there is not moved again).
    QCoro::Task<ProductBox> changeBox(ProductBox box, Tag tag);

private:
    OrdersApi &m_ordersApi;
    ProductBoxesApi &m_productBoxesApi;
    VarrickApi &m_varrickApi;
    /// The tag code of a move that failed without an answer, until the box has been looked for there.
    QString m_movedTo;

    /// The box as the server now holds it after a failed move (under the tag's code when the move
    /// went through), else as given.
    QCoro::Task<ProductBox> whereIs(ProductBox box);
};
