#pragma once

#include "core/data/json_types.h"
#include "core/data/workflow.h"

#include <QList>
#include <QString>

/// A separately tracked part of an order item, identified by its own barcode.
struct Component {
    QString barcode;
    int order = 0;
    int orderItem = 0;
    int quantity = 0;
    int pressSheet = 0;
    int pressSheetItem = 0;
    QString stagingArea;
    QList<WorkflowElement> workflow;
    /// Only valid or invalid: the wire carries a bool "valid", not a status word.
    EntityStatus status = EntityStatus::invalid;

    static Component fromJson(const ordered_json &json);
    ordered_json toJson() const;

    WorkflowStatus workflowStatus(WorkflowAction action) const;
};
