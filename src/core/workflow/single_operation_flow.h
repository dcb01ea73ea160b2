#pragma once

#include "core/base/operation_outcome.h"
#include "core/data/bin.h"
#include "core/data/product_box.h"
#include "core/data/ship_group.h"
#include "core/workflow/operation_entity.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <utility>

class BinsApi;
class ComponentsApi;
class OrdersApi;
class PressSheetItemsApi;
class PressSheetsApi;
class ProductBoxesApi;
class ShipGroupsApi;
class VarrickApi;

/// The requests behind the single operation page. Each answers what the page shows next; failures
/// are thrown as the services raised them, except moving the entity on, which answers how it ended.
class SingleOperationFlow
{
public:
    /// Requests go out through these APIs, which outlive every request.
    SingleOperationFlow(BinsApi &binsApi, ComponentsApi &componentsApi, OrdersApi &ordersApi,
                        PressSheetItemsApi &pressSheetItemsApi, PressSheetsApi &pressSheetsApi,
                        ProductBoxesApi &productBoxesApi, ShipGroupsApi &shipGroupsApi, VarrickApi &varrickApi);

    /// Front and back preview of the order item a product box or component belongs to.
    QCoro::Task<std::pair<QString, QString>> fetchPreviews(OperationEntity entity);
    /// The entity after moving the steps as far as they go. After a try that failed (perhaps once the
    /// server took a transition it did not answer) the entity is read again first and only what is
    /// still open of the steps is moved.
    QCoro::Task<OperationOutcome<OperationEntity>> progress(OperationEntity entity, QList<WorkflowElement> steps);
    /// The product box or component after a QC request; other kinds come back unchanged.
    QCoro::Task<OperationEntity> requestQc(OperationEntity entity);
    /// Every product box in the physical box of this one.
    QCoro::Task<QList<ProductBox>> fetchPhantomBoxes(ProductBox box);
    QCoro::Task<Bin> fetchBin(QString bin);
    /// The entity as the server has it now (a press sheet with its positions).
    QCoro::Task<OperationEntity> fetchEntity(OperationEntity entity);
    /// The ship group the entity belongs to (or is).
    QCoro::Task<ShipGroup> fetchShipGroup(OperationEntity entity);

private:
    BinsApi &m_binsApi;
    ComponentsApi &m_componentsApi;
    OrdersApi &m_ordersApi;
    PressSheetItemsApi &m_pressSheetItemsApi;
    PressSheetsApi &m_pressSheetsApi;
    ProductBoxesApi &m_productBoxesApi;
    ShipGroupsApi &m_shipGroupsApi;
    VarrickApi &m_varrickApi;
    bool m_progressFailed = false;
};
