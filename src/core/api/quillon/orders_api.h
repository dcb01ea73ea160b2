#pragma once

#include "core/data/order_item.h"
#include "core/data/press_sheet.h"
#include "core/data/product_box.h"
#include "core/network/base_network_api.h"

#include <QList>
#include <qcoro/qcorotask.h>

/// Order items of the site's order-management server.
class OrdersApi : public BaseNetworkApi
{
public:
    using BaseNetworkApi::BaseNetworkApi;

    QCoro::Task<QList<OrderItem>> findOrderItems(QueryMap query);
    /// One "orderId[]=<id>" pair per id; with no ids the URL ends in "?".
    QCoro::Task<QList<OrderItem>> findOrderItemsForOrderIds(QList<int> orderIds);
    /// The order items on the sheet. Also gives every position of `pressSheet` (filled before) whose
    /// order and item number match a received order item that order item. The sheet must outlive the
    /// task: keep it in the awaiting coroutine's frame or in an object guarded for the whole wait.
    QCoro::Task<QList<OrderItem>> findOrderItemsForPressSheet(PressSheet &pressSheet);
    QCoro::Task<OrderItem> fetchOrderItem(int order, int orderItem);
    /// Barcode, box type and quantity are sent only when set; with none the body is "{}".
    QCoro::Task<ProductBox> createProductBox(int order, int orderItem, QString barcode = {}, QString boxType = {},
                                             int quantity = 0);

    /// The matching step of findOrderItemsForPressSheet, on its own.
    static void assignOrderItems(PressSheet &pressSheet, const QList<OrderItem> &orderItems);
};
