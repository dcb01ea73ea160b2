#pragma once

#include "core/data/iso_date_time.h"
#include "core/data/json_types.h"
#include "core/data/workflow.h"

#include <QDateTime>
#include <QList>
#include <QString>

/// A box of finished pieces of one order item, identified by its barcode.
struct ProductBox {
    QString barcode;
    QString bin;
    int order = 0;
    int orderItem = 0;
    int quantity = 0;
    EntityStatus status = EntityStatus::invalid;
    double weight = 0.0;
    QString productBoxType;
    int pressSheet = 0;
    QString shippingBox;
    QList<int> pressSheetItems;
    QList<WorkflowElement> workflow;
    QDateTime expiresAt = noExpiryMarker();

    /// A box built without server data, e.g. when a scan found none.
    static ProductBox placeholder(const QString &barcode = {});
    static ProductBox fromJson(const ordered_json &json);
    ordered_json toJson() const;

    WorkflowStatus workflowStatus(WorkflowAction action) const;
    /// The first step not done, else the last step. An empty workflow gives a step of status unknown.
    WorkflowElement currentWorkflowElement() const;
};
