#include "core/workflow/shipping_flow.h"

#include "core/api/quillon/orders_api.h"
#include "core/api/quillon/product_boxes_api.h"
#include "core/api/quillon/ship_groups_api.h"
#include "core/api/sableway/print_provider_api.h"
#include "core/api/varrick/varrick_api.h"
#include "core/base/partly_done_exception.h"
#include "core/data/shipment_response.h"
#include "core/data/transition.h"
#include "core/platform/all_answers.h"

#include <vector>

QString ShippingFlow::title(const ShipGroup &group)
{
    QString text = group.barcode + QLatin1Char(' ');
    if (!group.productBoxType.isEmpty())
        text += QLatin1Char(' ') + group.productBoxType;
    return text;
}

QString ShippingFlow::printButtonText(const ShipGroup &group)
{
    return group.workflowStatus(WorkflowAction::ship_label) == WorkflowStatus::is_ready_for
               ? QStringLiteral("Print Shipping Label")
               : QStringLiteral("Reprint Shipping Label");
}

bool ShippingFlow::showsWeight(const ShipGroup &group)
{
    return group.workflowStatus(WorkflowAction::ship_label) == WorkflowStatus::done;
}

QString ShippingFlow::noLabelText(const ShipGroup &group)
{
    return QStringLiteral("No shipping label for order %1 (tracking %2) yet")
        .arg(QString::number(group.order), group.trackingNumber);
}

ShippingFlow::ShippingFlow(OrdersApi &ordersApi, ProductBoxesApi &productBoxesApi, ShipGroupsApi &shipGroupsApi,
                           PrintProviderApi &printProviderApi, VarrickApi &varrickApi)
    : m_ordersApi(ordersApi)
    , m_productBoxesApi(productBoxesApi)
    , m_shipGroupsApi(shipGroupsApi)
    , m_printProviderApi(printProviderApi)
    , m_varrickApi(varrickApi)
{
}

const BaseNetworkApi &ShippingFlow::ordersApi() const
{
    return m_ordersApi;
}

const BaseNetworkApi &ShippingFlow::shipGroupsApi() const
{
    return m_shipGroupsApi;
}

const BaseNetworkApi &ShippingFlow::varrickApi() const
{
    return m_varrickApi;
}

QCoro::Task<OrderItem> ShippingFlow::orderItemOfBox(QString barcode)
{
    const ProductBox box = co_await m_productBoxesApi.fetchProductBox(barcode);
    co_return co_await m_ordersApi.fetchOrderItem(box.order, box.orderItem);
}

QCoro::Task<QList<OrderItem>> ShippingFlow::fetchOrderItems(ShipGroup group)
{
    std::vector<QCoro::Task<OrderItem>> requests;
    for (const ShipGroupItem &item : std::as_const(group.items))
        requests.push_back(orderItemOfBox(item.referenceId));
    co_return co_await allAnswers(std::move(requests));
}

QCoro::Task<ShippingFlow::Label> ShippingFlow::shippingLabel(ShipGroup group, bool reread)
{
    if (reread)
        group = co_await m_shipGroupsApi.fetchShipGroup(group.barcode);
    bool started = false;
    if (group.workflowStatus(WorkflowAction::ship_label) == WorkflowStatus::is_ready_for) {
        const Transition transition{group.id, WorkflowAction::ship_label, TransitionEvent::start, PaperSide::notSet};
        group = co_await m_shipGroupsApi.requestTransition(transition);
        started = true;
    }
    QList<ShipmentResponse> shipments;
    try {
        shipments = co_await m_printProviderApi.fetchShippingLabel(qint64(group.order), group.trackingNumber);
    } catch (...) {
        throw PartlyDoneException(started ? QStringLiteral("Label step started; the label could not be fetched")
                                          : QStringLiteral("The label could not be fetched"),
                                  std::current_exception(), QVariant::fromValue(group));
    }
    Label outcome{group, std::nullopt};
    if (!shipments.isEmpty())
        outcome.label = shipments.first().shippingLabel();
    co_return outcome;
}

QCoro::Task<Tag> ShippingFlow::fetchTag(QString code)
{
    co_return co_await m_varrickApi.fetchTag(code);
}

QCoro::Task<ShipGroup> ShippingFlow::putToSeparateShipBox(QString referenceId, Tag tag)
{
    const QStringList items{referenceId};
    co_return co_await m_shipGroupsApi.createShipGroup(items, tag.tagId, tag.boxType);
}
