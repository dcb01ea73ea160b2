/*
 * Finds order items, links them to press sheet positions and creates product boxes for them. Reads
 * expect status 200 and box creation expects 201. Linking needs a sheet whose positions are
 * already loaded, since it fills existing positions and adds none.
 */
#include "core/api/quillon/orders_api.h"

#include "core/network/rest_client.h"

#include <QStringList>

QCoro::Task<QList<OrderItem>> OrdersApi::findOrderItems(QueryMap query)
{
    const QString context = QStringLiteral("Cannot find order items");
    const HttpResponse response = co_await restClient().get(endpoint(QStringLiteral("/api/order-items"), query),
                                                           createWexleyAuthNetworkHeaders());
    expectStatus(response, 200, context);
    co_return co_await parseListAnswer<OrderItem>(response, context);
}

QCoro::Task<QList<OrderItem>> OrdersApi::findOrderItemsForOrderIds(QList<int> orderIds)
{
    QStringList ids;
    // The query is assembled by hand because the same key repeats: ids 7 and 9 give
    // orderId[]=7&orderId[]=9. Duplicate ids are sent as often as they occur.
    QByteArray query;
    for (int id : orderIds) {
        ids.append(QString::number(id));
        // The separator goes in front of later pairs only, so the query neither starts nor ends
        // with an ampersand.
        if (!query.isEmpty())
            query += '&';
        query += "orderId[]=" + QByteArray::number(id);
    }
    const QString context = QStringLiteral("Cannot fetch order items by order ids: [") + ids.join(QStringLiteral(", "))
        + QLatin1Char(']');
    const HttpResponse response = co_await restClient().get(
        UrlBuilder::build(baseUrl(), QStringLiteral("/api/order-items/get-by-orders-ids"), query),
        createWexleyAuthNetworkHeaders());
    expectStatus(response, 200, context);
    co_return co_await parseListAnswer<OrderItem>(response, context);
}

QCoro::Task<QList<OrderItem>> OrdersApi::findOrderItemsForPressSheet(PressSheet &pressSheet)
{
    const QString context = QStringLiteral("Cannot fetch order items for press sheet ") + QString::number(pressSheet.id);
    const HttpResponse response = co_await restClient().get(
        endpoint(QStringLiteral("/api/press-sheets/") + segment(pressSheet.id) + QStringLiteral("/order-items")),
        createWexleyAuthNetworkHeaders());
    expectStatus(response, 200, context);
    // Kept in a variable because the list is used twice: to fill the sheet and as the answer,
    // which also includes order items that match no position.
    const QList<OrderItem> orderItems = co_await parseListAnswer<OrderItem>(response, context);
    assignOrderItems(pressSheet, orderItems);
    co_return orderItems;
}

// Compares each order item with each position and does not stop at a match, so one order item can
// serve several positions. Positions without a match keep what they had, and if two order items
// match the same position, the later one wins.
void OrdersApi::assignOrderItems(PressSheet &pressSheet, const QList<OrderItem> &orderItems)
{
    for (const OrderItem &orderItem : orderItems) {
        for (PressSheetItem &item : pressSheet.items) {
            // Both numbers must agree: a position with order 12 and item number 3 takes item 3 of
            // order 12, not item 3 of order 15.
            if (item.order == orderItem.order && item.orderItemNumber == orderItem.number)
                item.orderItem = orderItem;
        }
    }
}

QCoro::Task<OrderItem> OrdersApi::fetchOrderItem(int order, int orderItem)
{
    const QString context = QStringLiteral("Cannot fetch order item ") + QString::number(orderItem)
        + QStringLiteral(" from order ") + QString::number(order);
    const HttpResponse response = co_await restClient().get(
        endpoint(QStringLiteral("/api/orders/") + segment(order) + QStringLiteral("/items/") + segment(orderItem)),
        createWexleyAuthNetworkHeaders());
    expectStatus(response, 200, context);
    co_return co_await parseRecordAnswer<OrderItem>(response, context);
}

QCoro::Task<ProductBox> OrdersApi::createProductBox(int order, int orderItem, QString barcode, QString boxType,
                                                    int quantity)
{
    // Starting as an object matters when nothing is set, since a default JSON value would be
    // written as null. With only box type "A" set, the body is {"box_type":"A"}.
    ordered_json body = ordered_json::object();
    if (!barcode.isEmpty())
        body["barcode"] = toJsonText(barcode);
    if (!boxType.isEmpty())
        body["box_type"] = toJsonText(boxType);
    // Zero stands for "not set"; any other value, including a negative one, is sent.
    if (quantity != 0)
        body["quantity"] = quantity;

    const QString context = QStringLiteral("Cannot create product box for order ") + QString::number(order)
        + QLatin1Char('-') + QString::number(orderItem);
    const HttpResponse response = co_await restClient().post(
        endpoint(QStringLiteral("/api/orders/") + segment(order) + QStringLiteral("/items/") + segment(orderItem)
                 + QStringLiteral("/create-product-box")),
        bodyText(body), createWexleyAuthNetworkHeaders());
    expectStatus(response, 201, context);
    co_return co_await parseRecordAnswer<ProductBox>(response, context);
}
