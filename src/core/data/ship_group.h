#pragma once

#include "core/data/iso_date_time.h"
#include "core/data/json_types.h"
#include "core/data/ship_group_item.h"
#include "core/data/workflow.h"

#include <QDateTime>
#include <QList>
#include <QString>

/// A shipment under construction. Default-constructed (id "") it is the placeholder of a scan that found none.
struct ShipGroup {
    QString id;
    QString bin;
    int order = 0;
    /// Barcode of the shipping box ("box_barcode").
    QString barcode;
    double weight = 0.0;
    QString weightUnits;
    QString shipType;
    QString contract;
    QString truck;
    QString productBoxType;
    /// Kept as the server's text.
    QString shippingDate;
    QString trackingNumber;
    QList<WorkflowElement> workflow;
    QList<ShipGroupItem> items;
    QDateTime expiresAt = noExpiryMarker();

    static ShipGroup fromJson(const ordered_json &json);
    ordered_json toJson() const;

    WorkflowStatus workflowStatus(WorkflowAction action) const;
};
