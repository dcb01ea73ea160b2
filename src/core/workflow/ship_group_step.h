#pragma once

#include "core/data/ship_group.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ShipGroupsApi;

/// A ship group's workflow step started on the server, then something fetched for the group as the
/// step left it (its shipping label, its packing list). Started only when the group is ready for it;
/// after a try that failed before the server answered (`reread`), the group is read again first, so a
/// start the server applied despite the failure is not sent twice. A failure of the fetch is a
/// PartlyDoneException holding the group: the page keeps it, and trying again only fetches.
struct ShipGroupStep {
    WorkflowAction action;
    /// What the operator is told went through and what failed: "Label step started" and "the label".
    QString startedText;
    QString fetchedThing;
};

/// The group as the step left it and what was fetched for it.
template<typename T> struct StartedAndFetched {
    ShipGroup group;
    T fetched;
};

/// The group after the step's start, and whether this call started it.
struct StartedStep {
    ShipGroup group;
    bool started = false;
};
QCoro::Task<StartedStep> startShipGroupStep(ShipGroupsApi &api, ShipGroup group, WorkflowAction action, bool reread);
/// Wraps the current failure of the fetch after the step (see ShipGroupStep).
[[noreturn]] void throwFetchFailure(const ShipGroupStep &step, const StartedStep &start);

template<typename T>
QCoro::Task<StartedAndFetched<T>> startThenFetch(ShipGroupsApi &api, ShipGroup group, bool reread, ShipGroupStep step,
                                                 std::function<QCoro::Task<T>(const ShipGroup &)> fetch)
{
    const StartedStep start = co_await startShipGroupStep(api, std::move(group), step.action, reread);
    std::optional<T> fetched;
    try {
        fetched = co_await fetch(start.group);
    } catch (...) {
        throwFetchFailure(step, start);
    }
    co_return StartedAndFetched<T>{start.group, std::move(*fetched)};
}
