/*
 * Supplies the shipping page with its texts, the order items of a group, the group's label and the
 * splitting off of one item. The static functions only read the group; the coroutines send their
 * requests through the API references kept by the constructor. Two members carry state between
 * calls: the run of the label step, and a flag that an attempt to create a separate ship box ended
 * unanswered. A second try must therefore go through the same flow object.
 */
#include "core/workflow/shipping_flow.h"

#include "core/api/quillon/orders_api.h"
#include "core/api/quillon/product_boxes_api.h"
#include "core/api/quillon/ship_groups_api.h"
#include "core/api/sableway/print_provider_api.h"
#include "core/api/varrick/varrick_api.h"
#include "core/data/shipment_response.h"
#include "core/network/custom_exception.h"
#include "core/network/if_found.h"
#include "core/platform/all_answers.h"

#include <algorithm>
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

QCoro::Task<OrderItem> ShippingFlow::orderItemOfBox(QString barcode)
{
    const ProductBox box = co_await m_productBoxesApi.fetchProductBox(barcode);
    co_return co_await m_ordersApi.fetchOrderItem(box.order, box.orderItem);
}

// Starts one lookup chain per item, box first and then its order item, and waits for them
// together. The barcode is passed by value since a chain runs on after the loop has moved to the
// next item.
QCoro::Task<QList<OrderItem>> ShippingFlow::fetchOrderItems(ShipGroup group)
{
    std::vector<QCoro::Task<OrderItem>> requests;
    for (const ShipGroupItem &item : std::as_const(group.items))
        requests.push_back(orderItemOfBox(item.referenceId));
    co_return co_await allAnswers(std::move(requests));
}

QCoro::Task<OperationOutcome<ShippingFlow::Label>> ShippingFlow::shippingLabel(ShipGroup group)
{
    const ShipGroupStep step{WorkflowAction::ship_label, QStringLiteral("Label step started"), QStringLiteral("the label")};
    const auto run = co_await m_labelStep.run<QList<ShipmentResponse>>(
        m_shipGroupsApi, std::move(group), step, [this](const ShipGroup &started) {
            // The order and tracking number are read from the group the step hands over, because
            // `group` itself was moved into the run.
            return m_printProviderApi.fetchShippingLabel(qint64(started.order), started.trackingNumber);
        });
    OperationOutcome<Label> outcome = run.with(Label{run.record.group, std::nullopt});
    outcome.button = printButtonText(run.record.group);
    // A finished step without shipments still counts as done: the label just stays unset, which
    // keeps "none yet" apart from a failure.
    if (run.isDone() && !run.record.fetched.isEmpty())
        outcome.record.label = run.record.fetched.first().shippingLabel();
    co_return outcome;
}

QCoro::Task<Tag> ShippingFlow::fetchTag(QString code)
{
    co_return co_await m_varrickApi.fetchTag(code);
}

QCoro::Task<ShipGroup> ShippingFlow::putToSeparateShipBox(QString referenceId, Tag tag)
{
    if (m_separateBoxUnanswered) {
        // The tag's code is the one a lost creation would have used. If this lookup throws, the
        // flag stays set and the next try looks again.
        const std::optional<ShipGroup> made = co_await ifFound(m_shipGroupsApi.fetchShipGroup(tag.tagId));
        const auto holdsTheItem = [&referenceId](const ShipGroup &group) {
            return std::any_of(group.items.cbegin(), group.items.cend(),
                               [&referenceId](const ShipGroupItem &item) { return item.referenceId == referenceId; });
        };
        // A group with that code but without the item is not taken as the answer; creation is then
        // tried as usual.
        if (made && holdsTheItem(*made)) {
            m_separateBoxUnanswered = false;
            co_return *made;
        }
    }
    const QStringList items{referenceId};
    try {
        const ShipGroup made = co_await m_shipGroupsApi.createShipGroup(items, tag.tagId, tag.boxType);
        m_separateBoxUnanswered = false;
        co_return made;
    } catch (...) {
        // Unless the server refused, it may have made the group.
        if (!isRefusal(std::current_exception()))
            m_separateBoxUnanswered = true;
        throw;
    }
}
