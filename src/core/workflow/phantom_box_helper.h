#pragma once

#include "core/data/product_box.h"
#include "core/data/product_item.h"
#include "core/network/url_builder.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>
#include "core/base/station_exception.h"

class PressSheetItemsApi;
class ProductBoxesApi;
class VarrickApi;

/// Rules for phantom boxes: product boxes that share one physical box and carry its label's code
/// followed by "-" and a number ("L-1", "L-2", ...).
class PhantomBoxHelper
{
public:
    /// Requests go out through these APIs.
    PhantomBoxHelper(PressSheetItemsApi &pressSheetItemsApi, ProductBoxesApi &productBoxesApi, VarrickApi &varrickApi);

    /// The label code of a phantom barcode; any other barcode unchanged.
    static QString phantomBoxId(const QString &barcode);
    /// The next free phantom barcode of the physical box these boxes make up (gaps first), or "".
    /// Throws a `PhantomBarcode` failure for a phantom barcode whose number is not decimal.
    static QString nextPhantomIdWithNumber(const QList<ProductBox> &boxes);
    /// A plain box is renamed to its first phantom barcode on the server; others come back as they are.
    QCoro::Task<ProductBox> changeBoxToPhantomBoxIfNeeded(ProductBox box);
    /// Every product box of the physical box this box belongs to.
    QCoro::Task<QList<ProductBox>> fetchPhantomBoxes(ProductBox box);
    /// The product boxes a scanned label stands for: the box with that very barcode, else the phantom
    /// boxes of the label ("code-…"); empty for a label no box has.
    QCoro::Task<QList<ProductBox>> boxesOfLabel(QString code);
    /// Boxes the lots into the physical box labelled with the tag: one product box per lot, plus the
    /// tag's earlier plain box renamed to the next free number when there was one.
    QCoro::Task<QList<ProductBox>> createPhantomBoxes(QString tagCode, QList<ProductItem> lots);

    /// Base and number part when the barcode splits at "-" into exactly two parts.
    static std::optional<std::pair<QString, QString>> splitPhantomBarcode(const QString &barcode);
    /// The search that finds every phantom box of a label code.
    static QueryMap phantomSearch(const QString &base);

private:
    PressSheetItemsApi &m_pressSheetItemsApi;
    ProductBoxesApi &m_productBoxesApi;
    VarrickApi &m_varrickApi;
};
