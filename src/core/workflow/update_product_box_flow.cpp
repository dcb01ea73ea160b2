/*
 * Changes a product box's quantity or physical box, and finds the box again when a move ended
 * without an answer. `changeBox` stores the target code in `m_movedTo`, and both updates start
 * with `whereIs`, which looks under that code and then forgets it. The flow object must therefore
 * be kept between tries.
 */
#include "core/workflow/update_product_box_flow.h"

#include "core/api/quillon/orders_api.h"
#include "core/api/quillon/product_boxes_api.h"
#include "core/api/varrick/varrick_api.h"
#include "core/network/custom_exception.h"
#include "core/network/if_found.h"

UpdateProductBoxFlow::UpdateProductBoxFlow(OrdersApi &ordersApi, ProductBoxesApi &productBoxesApi,
                                           VarrickApi &varrickApi)
    : m_ordersApi(ordersApi)
    , m_productBoxesApi(productBoxesApi)
    , m_varrickApi(varrickApi)
{
}

QCoro::Task<OrderItem> UpdateProductBoxFlow::fetchOrderItem(ProductBox box)
{
    co_return co_await m_ordersApi.fetchOrderItem(box.order, box.orderItem);
}

QCoro::Task<ProductBox> UpdateProductBoxFlow::updateQuantity(ProductBox box, int quantity)
{
    box = co_await whereIs(std::move(box));
    co_return co_await m_productBoxesApi.updateProductBox(box.barcode, QString(), QString(), quantity);
}

QCoro::Task<Tag> UpdateProductBoxFlow::fetchTag(QString code)
{
    co_return co_await m_varrickApi.fetchTag(code);
}

QCoro::Task<ProductBox> UpdateProductBoxFlow::changeBox(ProductBox box, Tag tag)
{
    box = co_await whereIs(std::move(box));
    // Also ends a repeat whose first move went through: `whereIs` has then returned the box with
    // the tag's code and type already.
    if (box.barcode == tag.tagId && box.productBoxType == tag.boxType)
        co_return box;
    try {
        co_return co_await m_productBoxesApi.updateProductBox(box.barcode, tag.tagId, tag.boxType);
    } catch (...) {
        // Unless the server refused, it may have moved the box.
        if (!isRefusal(std::current_exception()))
            m_movedTo = tag.tagId;
        throw;
    }
}

QCoro::Task<ProductBox> UpdateProductBoxFlow::whereIs(ProductBox box)
{
    if (m_movedTo.isEmpty())
        co_return box;
    const std::optional<ProductBox> moved = co_await ifFound(m_productBoxesApi.fetchProductBox(m_movedTo));
    // Cleared only after the lookup returned, so a lookup that throws is repeated by the next
    // update.
    m_movedTo.clear();
    // The same box when it holds the same order item; another box with that code is not this one.
    if (moved && moved->order == box.order && moved->orderItem == box.orderItem)
        co_return *moved;
    co_return box;
}
