/*
 * Loads the positions of a press sheet and turns positions into product boxes or components.
 * Loading expects status 200, while the two creating calls expect 201. Creating does not touch a
 * loaded sheet, so a caller that needs fresh positions has to load them again.
 */
#include "core/api/quillon/press_sheet_items_api.h"

#include "core/network/rest_client.h"

QCoro::Task<PressSheet> PressSheetItemsApi::fillPressSheetWithItems(PressSheet pressSheet)
{
    const QString context = QStringLiteral("Cannot fetch press sheet items for ") + QString::number(pressSheet.id);
    const HttpResponse response = co_await restClient().get(
        endpoint(QStringLiteral("/api/press-sheets/") + segment(pressSheet.id) + QStringLiteral("/positions")),
        createWexleyAuthNetworkHeaders());
    expectStatus(response, 200, context);
    // Only the coroutine's own copy of the sheet changes, so callers must use the returned one.
    // The whole list is replaced, so order items must be assigned to positions after this call,
    // not before.
    pressSheet.items = co_await parseListAnswer<PressSheetItem>(response, context);
    co_return pressSheet;
}

QCoro::Task<ProductBox> PressSheetItemsApi::createProductBox(qint64 pressSheetId, QList<int> positions,
                                                             QString barcode, QString boxType, int quantity)
{
    ordered_json body = ordered_json::object();
    if (!barcode.isEmpty())
        body["barcode"] = toJsonText(barcode);
    if (!boxType.isEmpty())
        body["box_type"] = toJsonText(boxType);
    if (quantity != 0)
        body["quantity"] = quantity;
    // Unlike the optional fields above, positions are sent even when empty: no positions give
    // "positions":[], and 2 and 5 give "positions":[2,5], in the caller's order.
    ordered_json positionArray = ordered_json::array();
    for (int position : positions)
        positionArray.push_back(position);
    body["positions"] = positionArray;

    const QString context = QStringLiteral("Cannot create product box for ") + QString::number(pressSheetId);
    const HttpResponse response = co_await restClient().post(
        endpoint(QStringLiteral("/api/press-sheets/") + segment(pressSheetId) + QStringLiteral("/create-product-box")),
        bodyText(body), createWexleyAuthNetworkHeaders());
    expectStatus(response, 201, context);
    co_return co_await parseRecordAnswer<ProductBox>(response, context);
}

QCoro::Task<QList<Component>> PressSheetItemsApi::createComponents(qint64 pressSheetId, int position)
{
    const QString context = QStringLiteral("Cannot create component for ") + QString::number(pressSheetId);
    // Sheet and position are both in the path, so the body is just an empty object. One position
    // can yield several components, hence the list answer.
    const HttpResponse response = co_await restClient().post(
        endpoint(QStringLiteral("/api/press-sheets/") + segment(pressSheetId) + QStringLiteral("/position/")
                 + segment(position) + QStringLiteral("/create-components")),
        QByteArrayLiteral("{}"), createWexleyAuthNetworkHeaders());
    expectStatus(response, 201, context);
    co_return co_await parseListAnswer<Component>(response, context);
}
