#pragma once

#include "core/data/order_item.h"
#include "core/data/product_box.h"
#include "core/data/product_item.h"
#include "core/data/product_table.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

class OrdersApi;
class PressSheetItemsApi;
class ProductBoxesApi;
class ProductTableApi;
class VarrickApi;

/// The lots of a packer table as the table page shows them, and the requests behind the packer
/// tables pages. Failures are thrown as the services raised them.
class PackerTableFlow
{
public:
    /// A table's lots grouped by order for display; lots whose payload could not be read are kept
    /// apart so the others still show.
    struct Groups {
        QList<QList<ProductItem>> groups;
        QList<ProductItem> unreadable;
    };
    /// Groups in the order each order is first met, sorted by their first lot's expiry (earliest
    /// first; the same moment by order number), lots in a group by order item.
    static Groups groupLots(const QList<ProductItem> &lots);
    /// The order numbers of the groups, in first-appearance order on the table.
    static QList<int> ordersOf(const QList<ProductItem> &lots);
    /// The first order item of `items` that the lot belongs to.
    static std::optional<OrderItem> orderItemOf(const ProductItem &lot, const QList<OrderItem> &items);
    /// Brings every lot with a known order item into line with it: a lot whose order item needs nothing
    /// more boxed is stale and returned (left as it is); otherwise its quantity is lowered to what the
    /// order item still needs, and it is single when it is the whole order item.
    static QList<ProductItem> applyOrderItems(QList<QList<ProductItem>> &groups, const QList<OrderItem> &items);
    /// The remote log line for a stale lot taken off its table.
    static QString staleLine(const QString &tableName, const ProductItem &lot);

    /// Requests go out through these APIs, which outlive every request.
    PackerTableFlow(OrdersApi &ordersApi, PressSheetItemsApi &pressSheetItemsApi, ProductBoxesApi &productBoxesApi,
                    ProductTableApi &productTableApi, VarrickApi &varrickApi);

    QCoro::Task<QList<ProductTable>> fetchTables();
    QCoro::Task<ProductTable> fetchTable(QString name);
    QCoro::Task<QList<OrderItem>> fetchOrderItems(QList<int> orders);
    /// Takes lots off the table and waits for it.
    QCoro::Task<> removeLots(QString tableName, QStringList ids);
    /// Takes lots off the table without waiting; what the service answers changes nothing here.
    void removeLotsRegardless(const QString &tableName, const QStringList &ids);
    /// Boxes the group's lots into the physical box of the scanned tag.
    QCoro::Task<QList<ProductBox>> createPhantomBoxes(QString tagCode, QList<ProductItem> lots);

private:
    OrdersApi &m_ordersApi;
    PressSheetItemsApi &m_pressSheetItemsApi;
    ProductBoxesApi &m_productBoxesApi;
    ProductTableApi &m_productTableApi;
    VarrickApi &m_varrickApi;
};
