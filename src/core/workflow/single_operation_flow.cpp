/*
 * Sends the requests of the single operation page and picks the service by the entity's kind.
 * Press sheets, components, product boxes and ship groups are read in different ways, and
 * `fetchEntity` brings them back together in one type. `progress` builds on it: it remembers in a
 * flag whether the last run ended short of done, and then reads the entity afresh before moving
 * anything. The other methods keep no state between calls.
 */
#include "core/workflow/single_operation_flow.h"

#include "core/api/quillon/bins_api.h"
#include "core/api/quillon/components_api.h"
#include "core/api/quillon/orders_api.h"
#include "core/api/quillon/press_sheet_items_api.h"
#include "core/api/quillon/press_sheets_api.h"
#include "core/api/quillon/product_boxes_api.h"
#include "core/api/quillon/ship_groups_api.h"
#include "core/api/varrick/varrick_api.h"
#include "core/workflow/phantom_box_helper.h"
#include "core/workflow/progress_helper.h"
#include "core/workflow/single_operation_rules.h"

SingleOperationFlow::SingleOperationFlow(BinsApi &binsApi, ComponentsApi &componentsApi, OrdersApi &ordersApi,
                                         PressSheetItemsApi &pressSheetItemsApi, PressSheetsApi &pressSheetsApi,
                                         ProductBoxesApi &productBoxesApi, ShipGroupsApi &shipGroupsApi,
                                         VarrickApi &varrickApi)
    : m_binsApi(binsApi)
    , m_componentsApi(componentsApi)
    , m_ordersApi(ordersApi)
    , m_pressSheetItemsApi(pressSheetItemsApi)
    , m_pressSheetsApi(pressSheetsApi)
    , m_productBoxesApi(productBoxesApi)
    , m_shipGroupsApi(shipGroupsApi)
    , m_varrickApi(varrickApi)
{
}

// Needs a product box or a component: for other kinds both pointers are null, and the second one
// would be dereferenced.
QCoro::Task<std::pair<QString, QString>> SingleOperationFlow::fetchPreviews(OperationEntity entity)
{
    const int order = entity.productBox() ? entity.productBox()->order : entity.component()->order;
    const int item = entity.productBox() ? entity.productBox()->orderItem : entity.component()->orderItem;
    const OrderItem orderItem = co_await m_ordersApi.fetchOrderItem(order, item);
    co_return std::pair(orderItem.previewFrontMedium(), orderItem.previewBackMedium());
}

QCoro::Task<OperationOutcome<OperationEntity>> SingleOperationFlow::progress(OperationEntity entity,
                                                                             QList<WorkflowElement> steps)
{
    if (m_progressFailed) {
        std::optional<OperationEntity> reread;
        std::exception_ptr failure;
        try {
            reread = co_await fetchEntity(entity);
        } catch (...) {
            failure = std::current_exception();
        }
        // The flag is still set here, so a failed reread makes the next try read again too; no
        // transition has been sent in this one.
        if (!reread)
            co_return OperationOutcome<OperationEntity>::failed(std::move(entity), failure);
        entity = std::move(*reread);
        // The remaining steps are worked out from the workflow just read, so this must follow the
        // replacement of `entity`. With the old workflow, a transition the server already took
        // could be requested twice.
        steps = ProgressHelper::nextPassSteps(entity.workflow(), steps);
    }
    ProgressHelper helper(m_pressSheetsApi, m_productBoxesApi, m_componentsApi);
    const OperationOutcome<QVariant> run = co_await helper.progressActions(entity.toVariant(), std::move(steps));
    // Anything short of done sets the flag, and a done run clears it.
    m_progressFailed = !run.isDone();
    // `entity` was only converted above, not moved, so it can stand in when the run's record does
    // not convert back into an entity.
    co_return run.with(OperationEntity::fromVariant(run.record).value_or(std::move(entity)));
}

QCoro::Task<OperationEntity> SingleOperationFlow::requestQc(OperationEntity entity)
{
    const Transition transition{entity.displayId(), WorkflowAction::qc, TransitionEvent::request, PaperSide::notSet};
    if (entity.productBox())
        co_return OperationEntity(co_await m_productBoxesApi.requestTransition(transition));
    if (entity.component())
        co_return OperationEntity(co_await m_componentsApi.requestTransition(transition));
    co_return entity;
}

QCoro::Task<QList<ProductBox>> SingleOperationFlow::fetchPhantomBoxes(ProductBox box)
{
    // The helper lives in this coroutine's frame, so its task is awaited here rather than handed
    // to the caller, where it would outlive the helper.
    PhantomBoxHelper helper(m_pressSheetItemsApi, m_productBoxesApi, m_varrickApi);
    co_return co_await helper.fetchPhantomBoxes(std::move(box));
}

QCoro::Task<Bin> SingleOperationFlow::fetchBin(QString bin)
{
    co_return co_await m_binsApi.fetchBin(bin);
}

QCoro::Task<OperationEntity> SingleOperationFlow::fetchEntity(OperationEntity entity)
{
    switch (entity.kind()) {
    case OperationEntity::Kind::PressSheet: {
        PressSheet sheet = co_await m_pressSheetsApi.fetchPressSheet(QString::number(entity.pressSheet()->id));
        co_return OperationEntity(co_await m_pressSheetItemsApi.fillPressSheetWithItems(std::move(sheet)));
    }
    case OperationEntity::Kind::Component:
        co_return OperationEntity(co_await m_componentsApi.fetchComponent(entity.displayId()));
    case OperationEntity::Kind::ProductBox:
        co_return OperationEntity(co_await m_productBoxesApi.fetchProductBox(entity.displayId()));
    // Leaves the switch for the ship group request below, which takes its code from the same rule
    // as `fetchShipGroup`.
    case OperationEntity::Kind::ShipGroup:
        break;
    }
    co_return OperationEntity(
        co_await m_shipGroupsApi.fetchShipGroup(SingleOperationRules::shipGroupCode(entity)));
}

QCoro::Task<ShipGroup> SingleOperationFlow::fetchShipGroup(OperationEntity entity)
{
    co_return co_await m_shipGroupsApi.fetchShipGroup(SingleOperationRules::shipGroupCode(entity));
}
