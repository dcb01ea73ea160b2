/*
 * Lets several product boxes share one physical box by giving them the label's code plus a number,
 * and finds them again by that code. The static functions only take barcodes apart and pick new
 * ones; the coroutines send the chosen barcodes to the services. Numbering looks at nothing but
 * the boxes it is handed, so a caller has to pass the whole physical box to get a number that is
 * free there.
 */
#include "core/workflow/phantom_box_helper.h"

#include "core/api/quillon/press_sheet_items_api.h"
#include "core/api/quillon/product_boxes_api.h"
#include "core/api/varrick/varrick_api.h"
#include "core/network/lookup.h"
#include "core/platform/all_answers.h"

#include <QSet>

#include <exception>

QueryMap PhantomBoxHelper::phantomSearch(const QString &base)
{
    // The dash belongs to the prefix: searching for "L-" leaves out the plain box "L" and boxes of
    // a longer label such as "L2-1".
    return {{QStringLiteral("barcode-starts-with"), base + QLatin1Char('-')}};
}

std::optional<std::pair<QString, QString>> PhantomBoxHelper::splitPhantomBarcode(const QString &barcode)
{
    // Empty parts are kept, so "L-" gives "L" and "", while "L" and "L-1-2" do not split.
    const QStringList parts = barcode.split(QLatin1Char('-'));
    if (parts.size() != 2)
        return std::nullopt;
    return std::pair{parts.at(0), parts.at(1)};
}

QString PhantomBoxHelper::phantomBoxId(const QString &barcode)
{
    const auto split = splitPhantomBarcode(barcode);
    return split ? split->first : barcode;
}

// Gaps are filled before the end: "L-1" and "L-3" give "L-2", "L-1" and "L-2" give "L-3", and a
// lone plain "L" gives "L-1".
QString PhantomBoxHelper::nextPhantomIdWithNumber(const QList<ProductBox> &boxes)
{
    if (boxes.isEmpty())
        return {};
    QSet<qint64> taken;
    for (const ProductBox &box : boxes) {
        const auto split = splitPhantomBarcode(box.barcode);
        if (!split)
            continue;
        const QString &number = split->second;
        bool ok = !number.isEmpty();
        // toLongLong alone would also take a plus sign or surrounding spaces, so the digits are
        // checked first; its own ok flag then catches a number too large for 64 bits.
        for (const QChar c : number)
            ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const qint64 value = ok ? number.toLongLong(&ok) : 0;
        if (!ok)
            throw StationException(StationException::Kind::PhantomBarcode,
                                   QStringLiteral("Cannot number phantom box: \"%1\" does not end in a number")
                                       .arg(box.barcode));
        taken.insert(value);
    }
    const QString base = boxes.last().barcode.section(QLatin1Char('-'), 0, 0);
    // Boxes take at most one number apiece, so one of the first size + 1 numbers is free and the
    // loop returns before it runs out.
    for (qint64 n = 1; n <= boxes.size() + 1; ++n) {
        if (!taken.contains(n))
            return base + QLatin1Char('-') + QString::number(n);
    }
    return {};
}

PhantomBoxHelper::PhantomBoxHelper(PressSheetItemsApi &pressSheetItemsApi, ProductBoxesApi &productBoxesApi,
                                   VarrickApi &varrickApi)
    : m_pressSheetItemsApi(pressSheetItemsApi)
    , m_productBoxesApi(productBoxesApi)
    , m_varrickApi(varrickApi)
{
}

QCoro::Task<ProductBox> PhantomBoxHelper::changeBoxToPhantomBoxIfNeeded(ProductBox box)
{
    // Any dash counts here, even in a code that does not split into two parts, and then no request
    // is sent.
    if (box.barcode.contains(QLatin1Char('-')))
        co_return box;
    const QString newId = nextPhantomIdWithNumber({box});
    co_return co_await m_productBoxesApi.updateProductBox(box.barcode, newId);
}

QCoro::Task<QList<ProductBox>> PhantomBoxHelper::fetchPhantomBoxes(ProductBox box)
{
    const auto split = splitPhantomBarcode(box.barcode);
    if (!split)
        co_return QList<ProductBox>{box};
    co_return co_await m_productBoxesApi.searchProductBoxes(phantomSearch(split->first));
}

QCoro::Task<QList<ProductBox>> PhantomBoxHelper::boxesOfLabel(QString code)
{
    const Lookup<ProductBox> box = co_await lookUp(m_productBoxesApi.fetchProductBox(code), orderManagementServer);
    if (box.isFound())
        co_return QList<ProductBox>{box.record()};
    // Only "no such box" says the label may name a physical box of phantom boxes: a server that
    // could not be asked says nothing about it.
    if (box.isFailed())
        std::rethrow_exception(box.failure());
    co_return co_await m_productBoxesApi.searchProductBoxes(phantomSearch(code));
}

QCoro::Task<QList<ProductBox>> PhantomBoxHelper::createPhantomBoxes(QString tagCode, QList<ProductItem> lots)
{
    const Tag tag = co_await m_varrickApi.fetchTag(tagCode);

    // All boxes are created at once; their barcodes are fixed by the lot's place in the list.
    std::vector<QCoro::Task<ProductBox>> creations;
    creations.reserve(size_t(lots.size()));
    for (qsizetype i = 0; i < lots.size(); ++i) {
        const ProductItem &lot = lots.at(i);
        // The number comes from the list index, not from the order of the answers: for the tag "T"
        // the first lot gets "T-1".
        creations.push_back(m_pressSheetItemsApi.createProductBox(
            lot.pressSheetId, lot.positions, tag.tagId + QLatin1Char('-') + QString::number(i + 1), tag.boxType,
            lot.quantity));
    }
    QList<ProductBox> created = co_await allAnswers(std::move(creations));

    // No box under the tag's own code: the tag labels a new physical box. A lookup that failed
    // leaves it unknown whether a plain box "T" is left beside "T-1…n", so the boxing fails.
    const Lookup<ProductBox> earlier = co_await lookUp(m_productBoxesApi.fetchProductBox(tagCode), orderManagementServer);
    if (earlier.isFailed())
        std::rethrow_exception(earlier.failure());
    if (earlier.isFound()) {
        // With "T-1" and "T-2" created, the earlier box "T" becomes "T-3".
        const QString newId = nextPhantomIdWithNumber(created);
        created.append(co_await m_productBoxesApi.updateProductBox(earlier.record().barcode, newId));
    }
    co_return created;
}
