#pragma once

#include "core/base/operation_outcome.h"
#include "core/data/component.h"
#include "core/data/press_sheet.h"
#include "core/data/product_box.h"
#include "core/data/ship_group.h"
#include "core/data/workflow.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include "core/base/station_exception.h"

class ComponentsApi;
class PressSheetsApi;
class ProductBoxesApi;

/// Moves one production entity along its workflow, one transition per pass, until none of the
/// given steps can move any further.
class ProgressHelper
{
public:
    /// Transitions go out through these APIs.
    ProgressHelper(PressSheetsApi &pressSheetsApi, ProductBoxesApi &productBoxesApi, ComponentsApi &componentsApi);

    /// Each answers the entity as the server last reported it (the one passed in when nothing was
    /// sent); the first failing request ends the run: failed, or partly done "Moved on: <the
    /// transitions that went through>" once some did. A press sheet keeps the positions it came with.
    QCoro::Task<OperationOutcome<PressSheet>> progressActions(PressSheet pressSheet, QList<WorkflowElement> steps);
    QCoro::Task<OperationOutcome<ProductBox>> progressActions(ProductBox productBox, QList<WorkflowElement> steps);
    QCoro::Task<OperationOutcome<Component>> progressActions(Component component, QList<WorkflowElement> steps);
    /// Ship groups are moved on their own pages: nothing is sent, the group comes back as it was.
    QCoro::Task<OperationOutcome<ShipGroup>> progressActions(ShipGroup shipGroup, QList<WorkflowElement> steps);
    /// For pages that hold their entity as a route argument: dispatches on the record inside;
    /// any other value comes back unchanged without a request.
    QCoro::Task<OperationOutcome<QVariant>> progressActions(QVariant entity, QList<WorkflowElement> steps);

    /// The run of ASCII digits the code starts with ("" when it starts otherwise): the press sheet
    /// number of a sheet label such as "12345-S1".
    static QString filteredJobId(const QString &code);

    /// The step to move next, if any: needs and done steps are passed over, and so is boxing of a
    /// press sheet (that happens on the boxing pages).
    static std::optional<WorkflowElement> nextMovableStep(const QList<WorkflowElement> &steps, bool isPressSheet);
    /// stop for a step in progress, resume for a suspended one, start for every other status.
    static TransitionEvent eventFor(WorkflowStatus status);
    /// The steps of the next pass: the new workflow's unfinished steps whose action and side are
    /// among the steps of this pass, in workflow order.
    static QList<WorkflowElement> nextPassSteps(const QList<WorkflowElement> &newWorkflow,
                                                const QList<WorkflowElement> &passSteps);
    /// How many passes one call may make for a list of this many steps before it gives up.
    static int passLimit(qsizetype stepCount);

private:
    PressSheetsApi &m_pressSheetsApi;
    ProductBoxesApi &m_productBoxesApi;
    ComponentsApi &m_componentsApi;
};
