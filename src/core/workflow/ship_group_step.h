#pragma once

#include "core/base/operation_outcome.h"
#include "core/data/ship_group.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ShipGroupsApi;

/// A ship group's workflow step started on the server, then something fetched for the group as the
/// step left it (its shipping label, its packing list). Started only when the group is ready for it.
struct ShipGroupStep {
    WorkflowAction action;
    /// What the operator is told went through and what did not: "Label step started" and "the label".
    QString startedText;
    QString fetchedThing;
};

/// The group as the step left it and what was fetched for it (only when done).
template<typename T> struct StartedAndFetched {
    ShipGroup group;
    T fetched{};
};

/// The group after the step's start, and whether this call started it.
struct StartedStep {
    ShipGroup group;
    bool started = false;
};
/// `reread`: the group is read again first, so a start the server applied despite a failure is not
/// sent twice.
QCoro::Task<StartedStep> startShipGroupStep(ShipGroupsApi &api, ShipGroup group, WorkflowAction action, bool reread);

/// One flow's runs of a ship-group step. After a try whose start failed, the next one reads the
/// group first; after a failed fetch the group as the step left it is in the outcome, and the same
/// button only fetches again.
class ShipGroupStepRun
{
public:
    template<typename T>
    QCoro::Task<OperationOutcome<StartedAndFetched<T>>> run(ShipGroupsApi &api, ShipGroup group, ShipGroupStep step,
                                                            std::function<QCoro::Task<T>(const ShipGroup &)> fetch)
    {
        using Outcome = OperationOutcome<StartedAndFetched<T>>;
        std::optional<StartedStep> start;
        std::exception_ptr failure;
        try {
            start = co_await startShipGroupStep(api, group, step.action, m_startUnanswered);
        } catch (...) {
            failure = std::current_exception();
        }
        m_startUnanswered = !start;
        if (!start) {
            StartedAndFetched<T> asGiven{std::move(group)};
            co_return Outcome::failed(std::move(asGiven), failure);
        }
        std::optional<T> fetched;
        try {
            fetched = co_await fetch(start->group);
        } catch (...) {
            failure = std::current_exception();
        }
        StartedAndFetched<T> left{start->group};
        if (!fetched) {
            const QString notFetched = step.fetchedThing + QStringLiteral(" could not be fetched");
            // The step is done either way; this try only says so when it started it.
            co_return Outcome::partlyDone(std::move(left), start->started ? step.startedText : QString(), notFetched,
                                          failure);
        }
        left.fetched = std::move(*fetched);
        co_return Outcome::done(std::move(left));
    }

private:
    bool m_startUnanswered = false;
};
