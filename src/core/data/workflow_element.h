#pragma once

#include "core/data/workflow_enums.h"

#include <QList>
#include <QString>

/// One step of an entity's workflow; on the wire a single string such as "done:printing:front".
struct WorkflowElement {
    WorkflowAction action = WorkflowAction::aqueous_coating;
    WorkflowStatus status = WorkflowStatus::unknown;
    PaperSide side = PaperSide::notSet;

    /// Throws JsonParseError on a malformed string or an unknown status, action or side word.
    static WorkflowElement fromJson(const QString &text);
    QString toJson() const;

    friend bool operator==(const WorkflowElement &, const WorkflowElement &) = default;
};

/// Status of the first step about `action` (side ignored); unknown when the workflow has none.
WorkflowStatus workflowStatusOf(const QList<WorkflowElement> &workflow, WorkflowAction action);
