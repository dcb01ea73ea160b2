#include "core/workflow/single_operation_flow.h"

#include "core/api/quillon/bins_api.h"
#include "core/api/quillon/components_api.h"
#include "core/api/quillon/orders_api.h"
#include "core/api/quillon/press_sheet_items_api.h"
#include "core/api/quillon/press_sheets_api.h"
#include "core/api/quillon/product_boxes_api.h"
#include "core/api/quillon/ship_groups_api.h"
#include "core/settings/network_clients.h"
#include "core/workflow/phantom_box_helper.h"
#include "core/workflow/progress_helper.h"
#include "core/workflow/single_operation_rules.h"

SingleOperationFlow::SingleOperationFlow(NetworkClients &clients)
    : m_clients(clients)
{
}

const BaseNetworkApi &SingleOperationFlow::entityApi(const OperationEntity &entity) const
{
    switch (entity.kind()) {
    case OperationEntity::Kind::PressSheet:
        return m_clients.pressSheetsApi();
    case OperationEntity::Kind::ProductBox:
        return m_clients.productBoxesApi();
    case OperationEntity::Kind::Component:
        return m_clients.componentsApi();
    case OperationEntity::Kind::ShipGroup:
        break;
    }
    return m_clients.shipGroupsApi();
}

const BaseNetworkApi &SingleOperationFlow::ordersApi() const { return m_clients.ordersApi(); }
const BaseNetworkApi &SingleOperationFlow::productBoxesApi() const { return m_clients.productBoxesApi(); }
const BaseNetworkApi &SingleOperationFlow::binsApi() const { return m_clients.binsApi(); }
const BaseNetworkApi &SingleOperationFlow::shipGroupsApi() const { return m_clients.shipGroupsApi(); }

QCoro::Task<std::pair<QString, QString>> SingleOperationFlow::fetchPreviews(OperationEntity entity)
{
    const int order = entity.productBox() ? entity.productBox()->order : entity.component()->order;
    const int item = entity.productBox() ? entity.productBox()->orderItem : entity.component()->orderItem;
    const OrderItem orderItem = co_await m_clients.ordersApi().fetchOrderItem(order, item);
    co_return std::pair(orderItem.previewFrontMedium(), orderItem.previewBackMedium());
}

QCoro::Task<OperationEntity> SingleOperationFlow::progress(OperationEntity entity, QList<WorkflowElement> steps)
{
    ProgressHelper helper(m_clients);
    const QVariant answer = co_await helper.progressActions(entity.toVariant(), std::move(steps));
    if (std::optional<OperationEntity> moved = OperationEntity::fromVariant(answer))
        co_return std::move(*moved);
    co_return entity;
}

QCoro::Task<OperationEntity> SingleOperationFlow::requestQc(OperationEntity entity)
{
    const Transition transition{entity.displayId(), WorkflowAction::qc, TransitionEvent::request, PaperSide::notSet};
    if (entity.productBox())
        co_return OperationEntity(co_await m_clients.productBoxesApi().requestTransition(transition));
    if (entity.component())
        co_return OperationEntity(co_await m_clients.componentsApi().requestTransition(transition));
    co_return entity;
}

QCoro::Task<QList<ProductBox>> SingleOperationFlow::fetchPhantomBoxes(ProductBox box)
{
    PhantomBoxHelper helper(m_clients);
    co_return co_await helper.fetchPhantomBoxes(std::move(box));
}

QCoro::Task<Bin> SingleOperationFlow::fetchBin(QString bin)
{
    co_return co_await m_clients.binsApi().fetchBin(bin);
}

QCoro::Task<OperationEntity> SingleOperationFlow::fetchEntity(OperationEntity entity)
{
    switch (entity.kind()) {
    case OperationEntity::Kind::PressSheet: {
        PressSheet sheet = co_await m_clients.pressSheetsApi().fetchPressSheet(QString::number(entity.pressSheet()->id));
        co_return OperationEntity(co_await m_clients.pressSheetItemsApi().fillPressSheetWithItems(std::move(sheet)));
    }
    case OperationEntity::Kind::Component:
        co_return OperationEntity(co_await m_clients.componentsApi().fetchComponent(entity.displayId()));
    case OperationEntity::Kind::ProductBox:
        co_return OperationEntity(co_await m_clients.productBoxesApi().fetchProductBox(entity.displayId()));
    case OperationEntity::Kind::ShipGroup:
        break;
    }
    co_return OperationEntity(
        co_await m_clients.shipGroupsApi().fetchShipGroup(SingleOperationRules::shipGroupCode(entity)));
}

QCoro::Task<ShipGroup> SingleOperationFlow::fetchShipGroup(OperationEntity entity)
{
    co_return co_await m_clients.shipGroupsApi().fetchShipGroup(SingleOperationRules::shipGroupCode(entity));
}
