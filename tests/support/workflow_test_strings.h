#pragma once

#include "core/data/workflow_enums.h"

// Readable QCOMPARE failures for the workflow vocabulary ("WorkflowStatus.done" instead of a bare number).
char *toString(WorkflowStatus value);
char *toString(WorkflowAction value);
char *toString(TransitionEvent value);
char *toString(EntityStatus value);
char *toString(PaperSide value);
char *toString(DataFormat value);
char *toString(ShipGroupItemStatus value);
