#pragma once

#include "core/data/iso_date_time.h"
#include "core/data/json_types.h"
#include "core/data/press_sheet_item.h"
#include "core/data/workflow.h"

#include <QDateTime>
#include <QList>
#include <QString>

/// A printed sheet carrying order items at numbered positions. Default-constructed it is the
/// placeholder used when a scan found no sheet (id 0).
struct PressSheet {
    int id = 0;
    int quantity = 0;
    EntityStatus status = EntityStatus::invalid;
    bool isInlineProduction = false;
    QList<WorkflowElement> workflow;
    TextMap previews;
    TextMap original;
    QDateTime expiresAt = noExpiryMarker();
    /// Not on the wire; filled by the press-sheet items API.
    QList<PressSheetItem> items;

    static PressSheet fromJson(const ordered_json &json);
    ordered_json toJson() const;

    QString frontPreview() const;
    QString backPreview() const;
    /// URLs of the UV-coating source files.
    QString uvFrontOriginalFile() const;
    QString uvBackOriginalFile() const;
    WorkflowStatus workflowStatus(WorkflowAction action) const;
};
