#pragma once

#include "core/base/operation_outcome.h"
#include "core/data/component.h"
#include "core/data/product_box.h"
#include "core/data/product_item.h"
#include "core/data/tag.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class ComponentsApi;
class OrdersApi;
class PressSheetItemsApi;
class ProductBoxesApi;
class ProductTableApi;
class VarrickApi;

/// What the product item page does with one lot: finds out whether a scanned label is in use already,
/// reads tags, makes the lot's product box or components and takes the lot off its packer table.
/// Failures are thrown as the services raised them, except making components, which answers how it
/// ended.
class ProductItemFlow
{
public:
    /// How a tag fits the lot's box type.
    enum class TagFit {
        Fits,            ///< the lot has no box type, or the tag's is the same: create at once
        WrongBoxType,    ///< the tag stands for another box type: ask first
        TagWithoutType,  ///< the lot asks for a type and the tag has none: nothing can be made
    };
    static TagFit tagFit(const ProductItem &lot, const Tag &tag);

    /// What the product item page is opened with: the lot and the packer table it lies on (the
    /// press sheet's id for a lot of the boxing list).
    struct Request {
        ProductItem lot;
        QString tableName;
    };
    /// The route argument's JSON text: {"productItem": the lot's wire form, "tableName": text}.
    static QString requestText(const ProductItem &lot, const QString &tableName);
    /// Nothing for a text that is not such an object.
    static std::optional<Request> readRequest(const QString &text);

    /// The spin box's step for a lot of this many pieces: 10 up to 100, 100 above.
    static int quantityStep(int quantity);
    /// Positions as the remote log writes them: "[3, 7, 12]".
    static QString positionsText(const QList<int> &positions);

    /// A box made for the lot. When the lot lay on a packer table and could not be taken off it, the
    /// box exists all the same and `tableFailure` says why the lot is still on the table.
    struct CreatedBox {
        ProductBox box;
        QString tableFailure;
    };

    /// Requests go out through these APIs, which outlive every request.
    ProductItemFlow(OrdersApi &ordersApi, PressSheetItemsApi &pressSheetItemsApi, ProductBoxesApi &productBoxesApi,
                    ComponentsApi &componentsApi, ProductTableApi &productTableApi, VarrickApi &varrickApi);

    /// The product boxes in the physical box labelled `code`: the box with that very barcode, else its
    /// phantom boxes ("code-…"); empty for a label not in use.
    QCoro::Task<QList<ProductBox>> boxesOfLabel(QString code);
    QCoro::Task<Tag> fetchTag(QString code);
    /// Adds the lot to the physical box of `boxes` (as the operator confirmed): a single plain box is
    /// made a phantom box first, the new box takes the next free phantom number and the box type of
    /// the physical box.
    QCoro::Task<CreatedBox> addToPhantomBox(ProductItem lot, QString tableName, QList<ProductBox> boxes, int quantity);
    /// Makes the lot's box (from its press sheet positions, or for its order item when it has no
    /// sheet) and takes a lot of a packer table off that table.
    QCoro::Task<CreatedBox> createBox(ProductItem lot, QString tableName, QString barcode, QString boxType,
                                      int quantity);
    /// A creation failed without the server's answer: it may have made the box.
    bool hasUnansweredCreation() const { return !m_unansweredBarcode.isEmpty(); }
    /// Finishes an unanswered creation: when the server holds this lot's box under the barcode it
    /// asked for, that is the lot's box (taken off its table as `createBox` does), and no second one
    /// is to be made; nothing when it does not.
    QCoro::Task<std::optional<CreatedBox>> finishUnansweredCreation(ProductItem lot, QString tableName, int quantity);
    /// Makes the components of every position of the lot at once; the first component of the first
    /// position's answer, if any. A lot of a packer table is then taken off it, whatever that answers.
    /// When some positions fail, those made are kept (partly done, saying how many) and the next call
    /// makes only the others, after looking up what an unanswered creation may have made.
    QCoro::Task<OperationOutcome<std::optional<Component>>> createComponents(ProductItem lot, QString tableName);

private:
    OrdersApi &m_ordersApi;
    PressSheetItemsApi &m_pressSheetItemsApi;
    ProductBoxesApi &m_productBoxesApi;
    ComponentsApi &m_componentsApi;
    ProductTableApi &m_productTableApi;
    VarrickApi &m_varrickApi;
    /// The barcode of a box creation that failed without an answer: the server may have made it.
    QString m_unansweredBarcode;
    /// The components made so far, by position of the lot.
    QHash<int, QList<Component>> m_madeComponents;
    /// A component creation failed without an answer: the server may have made it.
    bool m_componentsUncertain = false;
};
