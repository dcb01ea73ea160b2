/*
 * Carries a lot from its packer table into a product box or into components, and checks scanned
 * tags and labels on the way. Making the goods and taking the lot off its table are separate
 * requests, so a table failure never undoes or hides a box that was made. The flow remembers what
 * an attempt left open: the barcode of a creation without a clear answer, the components already
 * made, and whether further ones may exist. A later attempt settles these first, which keeps the
 * same pieces from being made twice.
 */
#include "core/workflow/product_item_flow.h"

#include "core/api/kelvane/product_table_api.h"
#include "core/api/quillon/components_api.h"
#include "core/api/quillon/orders_api.h"
#include "core/api/quillon/press_sheet_items_api.h"
#include "core/api/quillon/product_boxes_api.h"
#include "core/api/varrick/varrick_api.h"
#include "core/base/error_text.h"
#include "core/network/custom_exception.h"
#include "core/network/if_found.h"
#include "core/platform/all_answers.h"
#include "core/workflow/phantom_box_helper.h"

#include <QStringList>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>
#include <vector>

namespace {

// Takes the lot off its packer table; why that failed, or "". `tables` is the station's and outlives
// the request, so it may also be started and left to run.
QCoro::Task<QString> takeOffTable(ProductTableApi &tables, QString tableName, QString lotId)
{
    // Named, not braced inside the co_await: this compiler mishandles an initializer list there.
    const QStringList items{lotId};
    try {
        co_await tables.removeProductTable(tableName, items);
    } catch (...) {
        // The exception becomes text so that a caller can hand back the finished box together with
        // the reason.
        co_return errorText(std::current_exception());
    }
    co_return QString();
}

} // namespace

QString ProductItemFlow::requestText(const ProductItem &lot, const QString &tableName)
{
    const ordered_json request{{"productItem", lot.toJson()}, {"tableName", tableName.toStdString()}};
    return QString::fromStdString(request.dump());
}

std::optional<ProductItemFlow::Request> ProductItemFlow::readRequest(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // With exceptions turned off, malformed text yields a discarded value, which is not an object
    // and so ends in nullopt below.
    const auto json = ordered_json::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    const auto lot = json.find("productItem");
    const auto table = json.find("tableName");
    // The types are checked before reading because get<std::string>() throws for a value that is
    // not a string.
    if (lot == json.end() || !lot->is_object() || table == json.end() || !table->is_string())
        return std::nullopt;
    return Request{ProductItem::fromJson(*lot), QString::fromStdString(table->get<std::string>())};
}

ProductItemFlow::TagFit ProductItemFlow::tagFit(const ProductItem &lot, const Tag &tag)
{
    // A lot without a box type fits any tag, even one that has no type either.
    if (lot.boxType.isEmpty() || tag.boxType == lot.boxType)
        return TagFit::Fits;
    return tag.boxType.isEmpty() ? TagFit::TagWithoutType : TagFit::WrongBoxType;
}

int ProductItemFlow::quantityStep(int quantity)
{
    // The limit belongs to the small step: 100 still gives 10, 101 gives 100.
    return quantity <= 100 ? 10 : 100;
}

QString ProductItemFlow::positionsText(const QList<int> &positions)
{
    QStringList numbers;
    for (int position : positions)
        numbers << QString::number(position);
    return QLatin1Char('[') + numbers.join(QStringLiteral(", ")) + QLatin1Char(']');
}

ProductItemFlow::ProductItemFlow(OrdersApi &ordersApi, PressSheetItemsApi &pressSheetItemsApi,
                                 ProductBoxesApi &productBoxesApi, ComponentsApi &componentsApi,
                                 ProductTableApi &productTableApi, VarrickApi &varrickApi)
    : m_ordersApi(ordersApi)
    , m_pressSheetItemsApi(pressSheetItemsApi)
    , m_productBoxesApi(productBoxesApi)
    , m_componentsApi(componentsApi)
    , m_productTableApi(productTableApi)
    , m_varrickApi(varrickApi)
{
}

QCoro::Task<QList<ProductBox>> ProductItemFlow::boxesOfLabel(QString code)
{
    PhantomBoxHelper phantoms(m_pressSheetItemsApi, m_productBoxesApi, m_varrickApi);
    // The helper lives in this coroutine, so the answer is awaited here; handing its task straight
    // on would destroy the helper while the request may still need it.
    co_return co_await phantoms.boxesOfLabel(code);
}

QCoro::Task<Tag> ProductItemFlow::fetchTag(QString code)
{
    co_return co_await m_varrickApi.fetchTag(code);
}

QCoro::Task<ProductItemFlow::CreatedBox> ProductItemFlow::addToPhantomBox(ProductItem lot, QString tableName,
                                                                          QList<ProductBox> boxes, int quantity)
{
    // `boxes` must not be empty. The type is read before the list is replaced by the renamed box,
    // so the new box gets the type the caller's first box had.
    const QString boxType = boxes.first().productBoxType;
    if (boxes.size() == 1) {
        PhantomBoxHelper phantoms(m_pressSheetItemsApi, m_productBoxesApi, m_varrickApi);
        const ProductBox phantom = co_await phantoms.changeBoxToPhantomBoxIfNeeded(boxes.first());
        boxes = {phantom};
    }
    // Counted after the rename: a single plain box "L" has become "L-1" by now, so the new box
    // gets "L-2". Before it, the new box would have been given "L-1" as well.
    const QString barcode = PhantomBoxHelper::nextPhantomIdWithNumber(boxes);
    co_return co_await createBox(std::move(lot), std::move(tableName), barcode, boxType, quantity);
}

QCoro::Task<ProductItemFlow::CreatedBox> ProductItemFlow::createBox(ProductItem lot, QString tableName, QString barcode,
                                                                    QString boxType, int quantity)
{
    CreatedBox created;
    try {
        // A lot without a press sheet is boxed by its order item; otherwise the box is made from
        // the lot's positions on the sheet.
        if (lot.pressSheetId < 1) {
            created.box = co_await m_ordersApi.createProductBox(lot.order, lot.orderItem, barcode, boxType, quantity);
        } else {
            created.box = co_await m_pressSheetItemsApi.createProductBox(lot.pressSheetId, lot.positions, barcode,
                                                                         boxType, quantity);
        }
    } catch (...) {
        // Unless the server refused, it may have made the box.
        if (!isRefusal(std::current_exception()))
            m_unansweredBarcode = barcode;
        throw;
    }
    // The box is made: failing the whole action would invite boxing the same pieces again.
    if (!lot.id.isEmpty())
        created.tableFailure = co_await takeOffTable(m_productTableApi, tableName, lot.id);
    co_return created;
}

QCoro::Task<std::optional<ProductItemFlow::CreatedBox>> ProductItemFlow::finishUnansweredCreation(ProductItem lot,
                                                                                                  QString tableName,
                                                                                                  int quantity)
{
    const std::optional<ProductBox> box = co_await ifFound(m_productBoxesApi.fetchProductBox(m_unansweredBarcode));
    // Reached only once the lookup has answered. If it throws, the barcode stays remembered and
    // the question can be asked again.
    m_unansweredBarcode.clear();
    // A box under that barcode counts as the lost one only if order, order item and quantity all
    // match. Otherwise the caller gets nullopt and the lot stays on its table.
    if (!box || box->order != lot.order || box->orderItem != lot.orderItem || box->quantity != quantity)
        co_return std::nullopt;
    CreatedBox created{*box, {}};
    // The box is made: failing the whole action would invite boxing the same pieces again.
    if (!lot.id.isEmpty())
        created.tableFailure = co_await takeOffTable(m_productTableApi, tableName, lot.id);
    co_return created;
}

QCoro::Task<OperationOutcome<std::optional<Component>>> ProductItemFlow::createComponents(ProductItem lot,
                                                                                         QString tableName)
{
    using Outcome = OperationOutcome<std::optional<Component>>;
    // Asked before new creations are sent, since a position whose component exists but is not yet
    // in `m_madeComponents` would get a second one.
    if (m_componentsUncertain) {
        // What a creation whose answer was lost made counts as made.
        const QueryMap bySheet{{QStringLiteral("press_sheet"), QString::number(lot.pressSheetId)}};
        std::optional<QList<Component>> onTheSheet;
        std::exception_ptr failure;
        try {
            onTheSheet = co_await m_componentsApi.searchComponents(bySheet);
        } catch (...) {
            failure = std::current_exception();
        }
        // A failed search is not the same as an empty answer. It leaves the uncertain flag set and
        // creates nothing, so the next try starts with the search again.
        if (!onTheSheet)
            co_return Outcome::failed(std::nullopt, failure);
        for (const Component &component : std::as_const(*onTheSheet)) {
            // Positions of other lots on the sheet are skipped, and what is already recorded for a
            // position is not overwritten.
            if (lot.positions.contains(component.pressSheetItem) && !m_madeComponents.contains(component.pressSheetItem))
                m_madeComponents.insert(component.pressSheetItem, {component});
        }
        m_componentsUncertain = false;
    }
    QList<int> missing;
    std::vector<QCoro::Task<QList<Component>>> creations;
    for (int position : std::as_const(lot.positions)) {
        if (m_madeComponents.contains(position))
            continue;
        // `missing` and `creations` grow together, so answer i further down belongs to position
        // missing[i].
        missing << position;
        creations.push_back(m_pressSheetItemsApi.createComponents(lot.pressSheetId, position));
    }
    const Settled<QList<Component>> settled = co_await allSettled(std::move(creations));
    for (qsizetype i = 0; i < missing.size(); ++i) {
        // Successes are recorded before the failure is looked at, which lets the next try request
        // only the positions still without components.
        if (settled.answers.at(i))
            m_madeComponents.insert(missing.at(i), *settled.answers.at(i));
    }
    if (const std::exception_ptr failure = settled.firstFailure) {
        // Refusals alone leave no doubt about what exists. One failure of another kind is enough
        // to make the next try search the sheet first.
        m_componentsUncertain = std::any_of(settled.failures.cbegin(), settled.failures.cend(),
                                            [](const std::exception_ptr &each) { return each && !isRefusal(each); });
        // With three positions and one failure the outcome is partly done, "2 of 3"; it is failed
        // only when no component is recorded at all.
        if (m_madeComponents.isEmpty())
            co_return Outcome::failed(std::nullopt, failure);
        co_return Outcome::partlyDone(
            std::nullopt,
            QStringLiteral("Components made for %1 of %2 positions, kept for the next try")
                .arg(QString::number(m_madeComponents.size()), QString::number(lot.positions.size())),
            {}, failure);
    }
    // The answer stands for the lot's first position, whichever creation finished first. A lot
    // without positions, or a first position with an empty answer, ends as done without a
    // component and stays on its table.
    const QList<Component> first = lot.positions.isEmpty() ? QList<Component>() : m_madeComponents.value(lot.positions.first());
    if (first.isEmpty())
        co_return Outcome::done(std::nullopt);
    // A lot of a press sheet lies on no table; only a lot with an id is taken off one, and what the
    // table service says about it changes nothing here.
    if (!lot.id.isEmpty())
        [[maybe_unused]] auto removing = takeOffTable(m_productTableApi, tableName, lot.id);
    co_return Outcome::done(first.first());
}
