/*
 * Decides from an entity and its workflow which buttons and steps the page offers and where it
 * leads, using no state of its own. `stepTap` names the destination of a step and `stepEnabled`
 * relies on it, so a step that leads nowhere is also disabled. After a run, `afterProgress`
 * chooses between staying, boxing and shipping, and the two lookups at the end give the sheet id
 * or ship-group code needed to go on.
 */
#include "core/workflow/single_operation_rules.h"

#include <algorithm>

SingleOperationRules::ButtonState SingleOperationRules::buttonState(const OperationEntity &entity, Button button)
{
    const bool valid = entity.isValid();
    const OperationEntity::Kind kind = entity.kind();
    const bool isBox = kind == OperationEntity::Kind::ProductBox;
    switch (button) {
    case Button::ProgressActions:
        return {kind == OperationEntity::Kind::PressSheet, valid};
    case Button::Update:
        return {isBox, valid && entity.workflowStatus(WorkflowAction::ship_label) != WorkflowStatus::done};
    case Button::Qc:
        // Shown only while the status of the QC step is unknown; once it has another status, the
        // button is hidden rather than disabled.
        return {(isBox || kind == OperationEntity::Kind::Component)
                    && entity.workflowStatus(WorkflowAction::qc) == WorkflowStatus::unknown,
                valid};
    case Button::Merge:
        return {isBox, valid};
    }
    // Reached only by a value outside the enum; the default state is hidden and disabled.
    return {};
}

bool SingleOperationRules::stepEnabled(const OperationEntity &entity, const WorkflowElement &step)
{
    if (!entity.isValid() || step.status == WorkflowStatus::needs)
        return false;
    // A done `boxing` step passes on to the check below, while a done `qc` step stops here.
    if (step.status == WorkflowStatus::done
        && !(step.action == WorkflowAction::boxing || step.action == WorkflowAction::ship_label))
        return false;
    // For example, a `binning` step that is ready passes both checks above, but for a component
    // its tap is `Nothing`, so it is disabled; for a product box it is enabled.
    return stepTap(entity, step) != StepTap::Nothing;
}

QString SingleOperationRules::stepTitle(const OperationEntity &entity, const WorkflowElement &step)
{
    QString text = enumMemberName(step.action);
    if (step.side != PaperSide::notSet)
        text += QLatin1Char(' ') + enumMemberName(step.side);
    if (step.action == WorkflowAction::binning)
        text += QLatin1Char(' ') + entity.bin();
    else if (step.action == WorkflowAction::staging)
        text += QLatin1Char(' ') + entity.stagingArea();
    return text;
}

QString SingleOperationRules::statusText(WorkflowStatus status) { return enumMemberName(status).toLower(); }

int SingleOperationRules::firstOpenStep(const QList<WorkflowElement> &workflow)
{
    const auto open = std::find_if(workflow.begin(), workflow.end(), [](const WorkflowElement &step) {
        return step.status == WorkflowStatus::is_ready_for || step.status == WorkflowStatus::in_progress
            || step.status == WorkflowStatus::suspended;
    });
    // For done, done, in_progress the result is 2; an empty list, or one with only done steps,
    // gives -1.
    return open == workflow.end() ? -1 : int(open - workflow.begin());
}

SingleOperationRules::StepTap SingleOperationRules::stepTap(const OperationEntity &entity, const WorkflowElement &step)
{
    switch (step.action) {
    case WorkflowAction::boxing:
        return StepTap::Boxing;
    case WorkflowAction::binning:
        // The status picks the destination: a step that is ready leads to putting the box into a
        // bin, one in progress to the bin it is already in.
        if (step.status == WorkflowStatus::is_ready_for)
            return entity.productBox() ? StepTap::BinningIn : StepTap::Nothing;
        if (step.status == WorkflowStatus::in_progress)
            return StepTap::BinInfo;
        return StepTap::Nothing;
    case WorkflowAction::ship_label:
        // The label is fetched and printed on the shipping page, never moved by a transition from here.
        if (step.status == WorkflowStatus::needs || step.status == WorkflowStatus::unknown)
            return StepTap::Nothing;
        return StepTap::Shipping;
    default:
        return StepTap::Progress;
    }
}

SingleOperationRules::AfterProgress SingleOperationRules::afterProgress(const OperationEntity &entity)
{
    switch (entity.kind()) {
    case OperationEntity::Kind::PressSheet: {
        const QList<WorkflowElement> steps = entity.workflow();
        // A boxing step counts whatever its status, so done steps plus an open boxing step give
        // `Boxing`, while another step not yet done gives `Stay`. An empty list also satisfies the
        // condition.
        const bool onlyBoxingLeft = std::all_of(steps.begin(), steps.end(), [](const WorkflowElement &step) {
            return step.status == WorkflowStatus::done || step.action == WorkflowAction::boxing;
        });
        return onlyBoxingLeft ? AfterProgress::Boxing : AfterProgress::Stay;
    }
    case OperationEntity::Kind::ProductBox:
    case OperationEntity::Kind::ShipGroup:
        return entity.workflowStatus(WorkflowAction::ship_label) == WorkflowStatus::is_ready_for
            ? AfterProgress::Shipping
            : AfterProgress::Stay;
    case OperationEntity::Kind::Component:
        break;
    }
    return AfterProgress::Stay;
}

int SingleOperationRules::boxingSheetId(const OperationEntity &entity)
{
    if (const auto *sheet = entity.pressSheet())
        return sheet->id;
    // Boxes and components are re-boxed on the sheet they came from.
    if (const auto *box = entity.productBox())
        return box->pressSheet;
    if (const auto *part = entity.component())
        return part->pressSheet;
    return 0;
}

QString SingleOperationRules::shipGroupCode(const OperationEntity &entity)
{
    if (const auto *box = entity.productBox())
        return box->shippingBox;
    // The id stands in only when the group has no barcode.
    if (const auto *group = entity.shipGroup())
        return group->barcode.isEmpty() ? group->id : group->barcode;
    return entity.displayId();
}
