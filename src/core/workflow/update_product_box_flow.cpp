#include "core/workflow/update_product_box_flow.h"

#include "core/api/quillon/orders_api.h"
#include "core/api/quillon/product_boxes_api.h"
#include "core/api/varrick/varrick_api.h"

UpdateProductBoxFlow::UpdateProductBoxFlow(OrdersApi &ordersApi, ProductBoxesApi &productBoxesApi,
                                           VarrickApi &varrickApi)
    : m_ordersApi(ordersApi)
    , m_productBoxesApi(productBoxesApi)
    , m_varrickApi(varrickApi)
{
}

const BaseNetworkApi &UpdateProductBoxFlow::ordersApi() const { return m_ordersApi; }
const BaseNetworkApi &UpdateProductBoxFlow::productBoxesApi() const { return m_productBoxesApi; }
const BaseNetworkApi &UpdateProductBoxFlow::varrickApi() const { return m_varrickApi; }

QCoro::Task<OrderItem> UpdateProductBoxFlow::fetchOrderItem(ProductBox box)
{
    co_return co_await m_ordersApi.fetchOrderItem(box.order, box.orderItem);
}

QCoro::Task<ProductBox> UpdateProductBoxFlow::updateQuantity(QString barcode, int quantity)
{
    co_return co_await m_productBoxesApi.updateProductBox(barcode, QString(), QString(), quantity);
}

QCoro::Task<Tag> UpdateProductBoxFlow::fetchTag(QString code)
{
    co_return co_await m_varrickApi.fetchTag(code);
}

QCoro::Task<ProductBox> UpdateProductBoxFlow::changeBox(QString barcode, Tag tag)
{
    co_return co_await m_productBoxesApi.updateProductBox(barcode, tag.tagId, tag.boxType);
}
