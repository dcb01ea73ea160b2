#include "core/workflow/ship_group_step.h"

#include "core/api/quillon/ship_groups_api.h"
#include "core/base/partly_done_exception.h"
#include "core/data/transition.h"

QCoro::Task<ShipGroup> startShipGroupStep(ShipGroupsApi &api, ShipGroup group, WorkflowAction action, bool reread,
                                          bool *started)
{
    if (reread)
        group = co_await api.fetchShipGroup(group.barcode);
    if (group.workflowStatus(action) == WorkflowStatus::is_ready_for) {
        const Transition transition{group.id, action, TransitionEvent::start, PaperSide::notSet};
        group = co_await api.requestTransition(transition);
        *started = true;
    }
    co_return group;
}

void throwFetchFailure(const ShipGroupStep &step, const ShipGroup &group, bool started)
{
    const QString failed = step.fetchedThing + QStringLiteral(" could not be fetched");
    throw PartlyDoneException(started ? step.startedText + QStringLiteral("; ") + failed
                                      : failed.at(0).toUpper() + failed.mid(1),
                              std::current_exception(), QVariant::fromValue(group));
}
