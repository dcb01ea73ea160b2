#pragma once

#include "core/base/operation_outcome.h"
#include "core/data/order_item.h"
#include "core/data/ship_group.h"
#include "core/data/tag.h"
#include "core/workflow/ship_group_step.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class OrdersApi;
class PrintProviderApi;
class ProductBoxesApi;
class ShipGroupsApi;
class VarrickApi;

/// The shipping page's work: how a ship group is headed, its items' pictures, its shipping label
/// and moving one item into a ship box of its own.
class ShippingFlow
{
public:
    /// The ship-box barcode, a blank, and when the group has a box type another blank and the type.
    static QString title(const ShipGroup &group);
    static QString printButtonText(const ShipGroup &group);
    /// The weight is worth showing once the label is done.
    static bool showsWeight(const ShipGroup &group);
    /// The warning when the print provider has no shipment for the group yet.
    static QString noLabelText(const ShipGroup &group);

    /// The label step's outcome: the group as it now is, and its label unless the print provider has
    /// none yet.
    struct Label {
        ShipGroup group;
        std::optional<QString> label;
    };

    /// Requests go out through these APIs, which outlive every request.
    ShippingFlow(OrdersApi &ordersApi, ProductBoxesApi &productBoxesApi, ShipGroupsApi &shipGroupsApi,
                 PrintProviderApi &printProviderApi, VarrickApi &varrickApi);

    /// The order item of every item's product box, in item order; all asked at once.
    QCoro::Task<QList<OrderItem>> fetchOrderItems(ShipGroup group);
    /// Starts the label step when it is ready (a reprint starts nothing), then fetches the first
    /// shipment's label for the group's order and tracking number; tries again go on as
    /// `ShipGroupStepRun` (ship_group_step.h) has them. The button that goes on is the print button.
    QCoro::Task<OperationOutcome<Label>> shippingLabel(ShipGroup group);
    QCoro::Task<Tag> fetchTag(QString code);
    /// A new ship group of the one item, in the tagged box. After a try that got no answer, the tag's group
    /// is looked for first: when a lost answer hid that it was made with the item, it is the answer
    /// (the server refuses a second group in that box).
    QCoro::Task<ShipGroup> putToSeparateShipBox(QString referenceId, Tag tag);

private:
    QCoro::Task<OrderItem> orderItemOfBox(QString barcode);

    OrdersApi &m_ordersApi;
    ProductBoxesApi &m_productBoxesApi;
    ShipGroupsApi &m_shipGroupsApi;
    PrintProviderApi &m_printProviderApi;
    VarrickApi &m_varrickApi;
    ShipGroupStepRun m_labelStep;
    bool m_separateBoxUnanswered = false;
};
