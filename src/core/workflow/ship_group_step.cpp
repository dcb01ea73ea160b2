/*
 * Starts a workflow step of a ship group, and only when the group is ready for it; failed requests
 * throw to the caller.
 */
#include "core/workflow/ship_group_step.h"

#include "core/api/quillon/ship_groups_api.h"
#include "core/data/transition.h"

QCoro::Task<StartedStep> startShipGroupStep(ShipGroupsApi &api, ShipGroup group, WorkflowAction action, bool reread)
{
    if (reread)
        group = co_await api.fetchShipGroup(group.barcode);
    // After a reread, a start that went through earlier ends here with started false.
    if (group.workflowStatus(action) != WorkflowStatus::is_ready_for)
        co_return StartedStep{std::move(group), false};
    const Transition transition{group.id, action, TransitionEvent::start, PaperSide::notSet};
    // Named, not braced inside the co_await: this compiler mishandles an initializer list there.
    ShipGroup started = co_await api.requestTransition(transition);
    co_return StartedStep{std::move(started), true};
}
