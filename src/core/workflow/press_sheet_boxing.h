#pragma once

#include "core/data/component.h"
#include "core/data/press_sheet.h"
#include "core/data/product_box.h"
#include "core/data/product_item.h"
#include "core/base/station_exception.h"
#include "core/workflow/operation_entity.h"

#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

class ComponentsApi;
class OrdersApi;
class PressSheetItemsApi;
class PressSheetsApi;
class ProductBoxesApi;

/// One line of a press sheet's boxing list: a lot still to be boxed (no box barcode), or a box or
/// component already made from the sheet.
struct BoxingEntry {
    ProductItem item;
    /// The product box or component holding the lot; "" for a lot still to box. Never sent anywhere.
    QString boxBarcode;

    bool isBoxed() const { return !boxBarcode.isEmpty(); }
};

/// How a press sheet's positions become lots to box, and how the boxes and components already made
/// from it are listed beside them. Stateless.
class PressSheetBoxingRules
{
public:
    /// Positions of one order item and one signature make one lot: "order_orderItemNumber_signature".
    static QString lotKey(const PressSheetItem &position);
    /// The lots still to box, in the order their keys first appear on the sheet. Blank, processed and
    /// reprinted positions are passed over; a lot never holds more than its order item still needs.
    /// On an inline-production sheet every lot is merged into the first.
    static QList<BoxingEntry> lotsToBox(const PressSheet &sheet);
    /// Throws a `BoxingList` failure when no position of the sheet belongs to the box's order item.
    static BoxingEntry boxEntry(const PressSheet &sheet, const ProductBox &box);
    /// Throws a `BoxingList` failure when no position of the sheet belongs to the component's order item.
    static BoxingEntry componentEntry(const PressSheet &sheet, const Component &component);
    /// Lots to box first, in their own order, then the boxed entries in theirs.
    static QList<BoxingEntry> displayOrder(QList<BoxingEntry> entries);
};

/// The requests behind the press-sheet boxing page, strictly one after the other.
class PressSheetBoxingFlow
{
public:
    struct BoxingList {
        PressSheet sheet;
        QList<BoxingEntry> entries;
        /// Every box and component already made from the sheet, by barcode.
        QMap<QString, OperationEntity> boxed;
    };

    /// Requests go out through these APIs, which outlive every request.
    PressSheetBoxingFlow(ComponentsApi &componentsApi, OrdersApi &ordersApi, PressSheetItemsApi &pressSheetItemsApi,
                         PressSheetsApi &pressSheetsApi, ProductBoxesApi &productBoxesApi);

    /// Loads the sheet, its order items, boxes and components and builds the list. `boxingNeeded` is
    /// called as soon as the sheet turns out not to be ready for boxing; loading goes on meanwhile.
    QCoro::Task<BoxingList> load(QString pressSheetId, std::function<void(const PressSheet &)> boxingNeeded);

private:
    ComponentsApi &m_componentsApi;
    OrdersApi &m_ordersApi;
    PressSheetItemsApi &m_pressSheetItemsApi;
    PressSheetsApi &m_pressSheetsApi;
    ProductBoxesApi &m_productBoxesApi;
};
