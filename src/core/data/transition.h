#pragma once

#include "core/data/workflow_enums.h"

#include <QString>

/// A request to apply an event to one action of one entity; only ever sent, never read.
struct Transition {
    /// The entity's key in the server's paths (sheet id as text, box or component barcode, ship group id).
    QString entityId;
    WorkflowAction action = WorkflowAction::aqueous_coating;
    TransitionEvent event = TransitionEvent::start;
    PaperSide side = PaperSide::notSet;

    /// The text the server expects under "transition", e.g. "start:printing:back".
    QString toString() const;

    friend bool operator==(const Transition &, const Transition &) = default;
};
