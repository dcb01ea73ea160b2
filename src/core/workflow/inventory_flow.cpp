/*
 * Fetches the order items that match a fixed query and groups them by product, and separately
 * builds a lot from a single order item. fetchNonPrintableOrderItems sends nonPrintableQuery and
 * passes the answer straight to byProduct; productItemFor makes no request.
 */
#include "core/workflow/inventory_flow.h"

#include "core/api/quillon/orders_api.h"

#include <algorithm>

QueryMap InventoryFlow::nonPrintableQuery()
{
    return {{QStringLiteral("per_page"), QStringLiteral("100")},
            {QStringLiteral("printable"), QStringLiteral("false")},
            {QStringLiteral("attributes.mailing"), QStringLiteral("false")},
            {QStringLiteral("min-quantity-to-box"), QStringLiteral("1")},
            {QStringLiteral("status"), QStringLiteral("valid")},
            {QStringLiteral("item-status"), QStringLiteral("valid")}};
}

QList<InventoryFlow::ProductItems> InventoryFlow::byProduct(QList<OrderItem> items)
{
    // Sorting before grouping settles both orders at once: products come out by their first item
    // met, and appending keeps each list by expiry. Items A due on the 3rd, B on the 1st and A on
    // the 2nd give B (1st), then A (2nd, 3rd).
    std::stable_sort(items.begin(), items.end(),
                     [](const OrderItem &a, const OrderItem &b) { return a.expiresAt < b.expiresAt; });
    QList<ProductItems> products;
    for (const OrderItem &item : std::as_const(items)) {
        // Products are told apart by name alone, so two that share a name end up in one entry.
        const auto product = std::find_if(products.begin(), products.end(),
                                          [&](const ProductItems &p) { return p.first == item.product.name; });
        if (product == products.end())
            products.append({item.product.name, {item}});
        else
            product->second.append(item);
    }
    return products;
}

ProductItem InventoryFlow::productItemFor(const OrderItem &item)
{
    ProductItem lot;
    lot.quantity = item.quantity;
    lot.frontPreview = item.previewFrontMedium();
    lot.backPreview = item.previewBackMedium();
    lot.expiresAt = item.expiresAt;
    lot.order = item.order;
    lot.orderItem = item.number;
    return lot;
}

InventoryFlow::InventoryFlow(OrdersApi &ordersApi)
    : m_ordersApi(ordersApi)
{
}

QCoro::Task<QList<InventoryFlow::ProductItems>> InventoryFlow::fetchNonPrintableOrderItems()
{
    co_return byProduct(co_await m_ordersApi.findOrderItems(nonPrintableQuery()));
}
