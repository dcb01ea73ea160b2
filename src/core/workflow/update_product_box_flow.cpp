#include "core/workflow/update_product_box_flow.h"

#include "core/api/quillon/orders_api.h"
#include "core/api/quillon/product_boxes_api.h"
#include "core/api/varrick/varrick_api.h"
#include "core/settings/network_clients.h"

UpdateProductBoxFlow::UpdateProductBoxFlow(NetworkClients &clients)
    : m_clients(clients)
{
}

const BaseNetworkApi &UpdateProductBoxFlow::ordersApi() const { return m_clients.ordersApi(); }
const BaseNetworkApi &UpdateProductBoxFlow::productBoxesApi() const { return m_clients.productBoxesApi(); }
const BaseNetworkApi &UpdateProductBoxFlow::varrickApi() const { return m_clients.varrickApi(); }

QCoro::Task<OrderItem> UpdateProductBoxFlow::fetchOrderItem(ProductBox box)
{
    co_return co_await m_clients.ordersApi().fetchOrderItem(box.order, box.orderItem);
}

QCoro::Task<ProductBox> UpdateProductBoxFlow::updateQuantity(QString barcode, int quantity)
{
    co_return co_await m_clients.productBoxesApi().updateProductBox(barcode, QString(), QString(), quantity);
}

QCoro::Task<Tag> UpdateProductBoxFlow::fetchTag(QString code)
{
    co_return co_await m_clients.varrickApi().fetchTag(code);
}

QCoro::Task<ProductBox> UpdateProductBoxFlow::changeBox(QString barcode, Tag tag)
{
    co_return co_await m_clients.productBoxesApi().updateProductBox(barcode, tag.tagId, tag.boxType);
}
