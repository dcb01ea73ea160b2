#pragma once

#include "core/workflow/operation_entity.h"

#include <QString>

/// What the single operation page shows and does for an entity, without any pixels. Stateless.
class SingleOperationRules
{
public:
    enum class Button { ProgressActions, Update, Qc, Merge };
    struct ButtonState {
        /// A button that does not apply to the entity's kind is hidden, not only disabled.
        bool shown = false;
        bool enabled = false;
        friend bool operator==(const ButtonState &, const ButtonState &) = default;
    };
    static ButtonState buttonState(const OperationEntity &entity, Button button);

    /// Steps that are needed are never tappable; done ones only for re-boxing and reprinting the label;
    /// and none whose tap would do nothing for this entity.
    static bool stepEnabled(const OperationEntity &entity, const WorkflowElement &step);
    /// First line of a step: action, side, and the bin or staging area where they belong.
    static QString stepTitle(const OperationEntity &entity, const WorkflowElement &step);
    static QString statusText(WorkflowStatus status);
    /// The step the operator most likely wants: the first one ready, in progress or suspended; -1 for none.
    static int firstOpenStep(const QList<WorkflowElement> &workflow);

    enum class StepTap {
        Boxing,     ///< replace the page by the press sheet's boxing page
        BinningIn,  ///< gather the phantom boxes and open binning in
        BinInfo,    ///< open the bin the entity is in
        Shipping,   ///< fetch the ship group and replace the page by shipping
        Progress,   ///< run the progress actions for this one step
        Nothing,
    };
    /// Binning in takes product boxes: a component or a ship group ready for binning gets there
    /// through its boxes, so its step leads nowhere from here.
    static StepTap stepTap(const OperationEntity &entity, const WorkflowElement &step);

    enum class AfterProgress { Stay, Boxing, Shipping };
    /// Where the page goes once the progress actions have answered this entity.
    static AfterProgress afterProgress(const OperationEntity &entity);

    /// The press sheet whose boxing page a boxing step leads to (0 when there is none).
    static int boxingSheetId(const OperationEntity &entity);
    /// The code the ship group of this entity is fetched with: a box's shipping box, else the entity's barcode.
    static QString shipGroupCode(const OperationEntity &entity);
};
