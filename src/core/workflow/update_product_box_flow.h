#pragma once

#include "core/data/order_item.h"
#include "core/data/product_box.h"
#include "core/data/tag.h"

#include <QString>
#include <qcoro/qcorotask.h>

class BaseNetworkApi;
class OrdersApi;
class ProductBoxesApi;
class VarrickApi;

/// The requests behind the update product box page; failures are thrown as the services raised them.
class UpdateProductBoxFlow
{
public:
    /// Requests go out through these APIs, which outlive every request.
    UpdateProductBoxFlow(OrdersApi &ordersApi, ProductBoxesApi &productBoxesApi, VarrickApi &varrickApi);

    const BaseNetworkApi &ordersApi() const;
    const BaseNetworkApi &productBoxesApi() const;
    const BaseNetworkApi &varrickApi() const;

    /// The order item the box belongs to (its previews and quantities).
    QCoro::Task<OrderItem> fetchOrderItem(ProductBox box);
    /// The box with its new quantity; a quantity of 0 is not sent and the box comes back as it is.
    QCoro::Task<ProductBox> updateQuantity(QString barcode, int quantity);
    /// The tag scanned for the box's new physical box.
    QCoro::Task<Tag> fetchTag(QString code);
    /// The box moved into the tag's physical box: the tag's code and box type.
    QCoro::Task<ProductBox> changeBox(QString barcode, Tag tag);

private:
    OrdersApi &m_ordersApi;
    ProductBoxesApi &m_productBoxesApi;
    VarrickApi &m_varrickApi;
};
