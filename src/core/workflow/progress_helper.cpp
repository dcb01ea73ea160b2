/*
 * Moves a press sheet, product box or component along its workflow by asking the server for one
 * transition after another. The typed progressActions overloads hand their entity and steps to the
 * shared loop runPasses, which picks a step, sends the event that fits its status and builds the
 * next step list from the answer's workflow. The Kind structs supply what differs between
 * entities, such as the id to send and what to carry over from the old record. Ship groups pass
 * through without a request.
 */
#include "core/workflow/progress_helper.h"

#include "core/api/quillon/components_api.h"
#include "core/api/quillon/press_sheets_api.h"
#include "core/api/quillon/product_boxes_api.h"

#include <algorithm>

namespace {

struct PressSheetKind {
    static constexpr bool isPressSheet = true;
    static QString name() { return QStringLiteral("press sheet"); }
    static QString entityId(const PressSheet &sheet) { return QString::number(sheet.id); }
    // The transition answer carries no positions; the operator still needs them.
    static void keep(PressSheet &answer, const PressSheet &previous) { answer.items = previous.items; }
};

struct ProductBoxKind {
    static constexpr bool isPressSheet = false;
    static QString name() { return QStringLiteral("product box"); }
    static QString entityId(const ProductBox &box) { return box.barcode; }
    static void keep(ProductBox &, const ProductBox &) {}
};

struct ComponentKind {
    static constexpr bool isPressSheet = false;
    static QString name() { return QStringLiteral("component"); }
    static QString entityId(const Component &component) { return component.barcode; }
    static void keep(Component &, const Component &) {}
};

// Each pass depends on the one before: the answer replaces the entity, and its workflow decides
// what is sent next. A ready step, for example, gets start, comes back in progress, gets stop,
// comes back done and drops out, which takes two passes. The API is held by reference and must
// live until the run ends.
template<class Kind, class Api, class Entity>
QCoro::Task<OperationOutcome<Entity>> runPasses(Api &api, Entity entity, QList<WorkflowElement> steps)
{
    using Outcome = OperationOutcome<Entity>;
    const int limit = ProgressHelper::passLimit(steps.size());
    int passes = 0;
    Transition last;
    // The transitions the server took, for the operator when a later one fails.
    QStringList moved;
    while (true) {
        const std::optional<WorkflowElement> step = ProgressHelper::nextMovableStep(steps, Kind::isPressSheet);
        // The run also ends here, as done, when the steps left cannot be moved now, such as ones
        // with status needs.
        if (!step)
            co_return Outcome::done(std::move(entity));
        // Only accepted transitions count. With one step the limit is 6, so after six of them a
        // step that is still movable ends the run instead of causing a seventh request.
        if (passes == limit) {
            // A server that accepts a transition but leaves the step where it was would otherwise
            // be asked the same thing for ever.
            const StationException stalled(
                StationException::Kind::ProgressStalled,
                QStringLiteral("Cannot progress %1 %2: the step \"%3\" did not advance after %4 requests "
                               "(last sent: %5)")
                    .arg(Kind::name(), Kind::entityId(entity), step->toJson(), QString::number(passes),
                         last.toString()));
            co_return Outcome::failed(std::move(entity), std::make_exception_ptr(stalled));
        }
        last = Transition{Kind::entityId(entity), step->action, ProgressHelper::eventFor(step->status), step->side};
        std::optional<Entity> answered;
        std::exception_ptr failure;
        try {
            answered = co_await api.requestTransition(last);
        } catch (...) {
            failure = std::current_exception();
        }
        // The entity still holds the last answer here, so after a partial run the caller gets the
        // state the server last reported.
        if (!answered) {
            if (moved.isEmpty())
                co_return Outcome::failed(std::move(entity), failure);
            co_return Outcome::partlyDone(std::move(entity), QStringLiteral("Moved on: ") + moved.join(QStringLiteral(", ")),
                                          {}, failure);
        }
        Entity answer = std::move(*answered);
        moved << last.toString();
        ++passes;
        // Has to come before the entity is replaced below, because the positions are copied from
        // the old record.
        Kind::keep(answer, entity);
        // Matching against the previous list keeps the run to what was asked for: a step in the
        // answer with another action or side is not picked up.
        steps = ProgressHelper::nextPassSteps(answer.workflow, steps);
        entity = std::move(answer);
        if (steps.isEmpty())
            co_return Outcome::done(std::move(entity));
    }
}

template<class Entity> OperationOutcome<QVariant> asVariant(const OperationOutcome<Entity> &outcome)
{
    return outcome.with(QVariant::fromValue(outcome.record));
}

} // namespace

ProgressHelper::ProgressHelper(PressSheetsApi &pressSheetsApi, ProductBoxesApi &productBoxesApi,
                               ComponentsApi &componentsApi)
    : m_pressSheetsApi(pressSheetsApi)
    , m_productBoxesApi(productBoxesApi)
    , m_componentsApi(componentsApi)
{
}

QCoro::Task<OperationOutcome<PressSheet>> ProgressHelper::progressActions(PressSheet pressSheet, QList<WorkflowElement> steps)
{
    co_return co_await runPasses<PressSheetKind>(m_pressSheetsApi, std::move(pressSheet), std::move(steps));
}

QCoro::Task<OperationOutcome<ProductBox>> ProgressHelper::progressActions(ProductBox productBox, QList<WorkflowElement> steps)
{
    co_return co_await runPasses<ProductBoxKind>(m_productBoxesApi, std::move(productBox), std::move(steps));
}

QCoro::Task<OperationOutcome<Component>> ProgressHelper::progressActions(Component component, QList<WorkflowElement> steps)
{
    co_return co_await runPasses<ComponentKind>(m_componentsApi, std::move(component), std::move(steps));
}

QCoro::Task<OperationOutcome<ShipGroup>> ProgressHelper::progressActions(ShipGroup shipGroup,
                                                                         QList<WorkflowElement> steps)
{
    Q_UNUSED(steps)
    co_return OperationOutcome<ShipGroup>::done(std::move(shipGroup));
}

QCoro::Task<OperationOutcome<QVariant>> ProgressHelper::progressActions(QVariant entity, QList<WorkflowElement> steps)
{
    // The stored type must match exactly. A QVariant holding a ShipGroup reaches the last line and
    // comes back unchanged, just as its own overload would return it.
    if (entity.metaType() == QMetaType::fromType<PressSheet>())
        co_return asVariant(co_await progressActions(entity.value<PressSheet>(), std::move(steps)));
    if (entity.metaType() == QMetaType::fromType<ProductBox>())
        co_return asVariant(co_await progressActions(entity.value<ProductBox>(), std::move(steps)));
    if (entity.metaType() == QMetaType::fromType<Component>())
        co_return asVariant(co_await progressActions(entity.value<Component>(), std::move(steps)));
    co_return OperationOutcome<QVariant>::done(std::move(entity));
}

QString ProgressHelper::filteredJobId(const QString &code)
{
    qsizetype end = 0;
    // Comparing with '0' to '9' leaves out the other Unicode digits that QChar::isDigit would
    // accept.
    while (end < code.size() && code.at(end) >= QLatin1Char('0') && code.at(end) <= QLatin1Char('9'))
        ++end;
    return code.left(end);
}

std::optional<WorkflowElement> ProgressHelper::nextMovableStep(const QList<WorkflowElement> &steps, bool isPressSheet)
{
    for (const WorkflowElement &step : steps) {
        if (step.status == WorkflowStatus::needs || step.status == WorkflowStatus::done)
            continue;
        if (isPressSheet && step.action == WorkflowAction::boxing)
            continue;
        return step;
    }
    return std::nullopt;
}

TransitionEvent ProgressHelper::eventFor(WorkflowStatus status)
{
    switch (status) {
    case WorkflowStatus::in_progress:
        return TransitionEvent::stop;
    case WorkflowStatus::suspended:
        return TransitionEvent::resume;
    default:
        return TransitionEvent::start;
    }
}

QList<WorkflowElement> ProgressHelper::nextPassSteps(const QList<WorkflowElement> &newWorkflow,
                                                     const QList<WorkflowElement> &passSteps)
{
    QList<WorkflowElement> next;
    for (const WorkflowElement &step : newWorkflow) {
        // Steps with status needs stay in the list although they cannot be moved yet, so one that
        // becomes ready in a later answer is still moved in the same run.
        if (step.status == WorkflowStatus::done)
            continue;
        const bool listed = std::any_of(passSteps.begin(), passSteps.end(), [&](const WorkflowElement &s) {
            return s.action == step.action && s.side == step.side;
        });
        if (listed)
            next.append(step);
    }
    return next;
}

// Two steps give 3 * 2 + 3 = 9 passes. An empty list gives 3, none of which runPasses uses, as it
// finds no step to move.
int ProgressHelper::passLimit(qsizetype stepCount)
{
    // Every step needs at most a start (or resume) and a stop, plus one restart after a halt.
    return int(3 * stepCount + 3);
}
