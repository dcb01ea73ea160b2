/*
 * Reads, transitions, creates and updates ship groups. Creating and updating build a JSON body
 * from the arguments that are set and share one helper for the list of product boxes. All of the
 * calls check for status 200, creation included, and then parse what the server answers.
 */
#include "core/api/quillon/ship_groups_api.h"

#include "core/api/quillon/transition_body.h"
#include "core/network/rest_client.h"

#include <cmath>

namespace {

// Wraps each barcode in its own object, keeping order and duplicates: "A1" and "B2" give
// [{"barcode":"A1"},{"barcode":"B2"}].
nlohmann::ordered_json productBoxesArray(const QStringList &barcodes)
{
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    // The double braces are needed: with a single pair, push_back would add the array ["barcode",
    // "A1"] instead of an object.
    for (const QString &barcode : barcodes)
        array.push_back({{"barcode", toJsonText(barcode)}});
    return array;
}

} // namespace

QCoro::Task<ShipGroup> ShipGroupsApi::fetchShipGroup(QString barcode)
{
    const QString context = QStringLiteral("Cannot fetch ship group ") + barcode;
    const HttpResponse response = co_await restClient().get(
        endpoint(QStringLiteral("/api/ship-groups/") + segment(barcode)), createWexleyAuthNetworkHeaders());
    expectStatus(response, 200, context);
    co_return co_await parseRecordAnswer<ShipGroup>(response, context);
}

QCoro::Task<QList<ShipGroup>> ShipGroupsApi::findShipGroups(QueryMap query)
{
    const QString context = QStringLiteral("Cannot find ship groups");
    const HttpResponse response = co_await restClient().get(endpoint(QStringLiteral("/api/ship-groups"), query),
                                                           createWexleyAuthNetworkHeaders());
    expectStatus(response, 200, context);
    co_return co_await parseListAnswer<ShipGroup>(response, context);
}

QCoro::Task<ShipGroup> ShipGroupsApi::requestTransition(Transition transition)
{
    const QString context = transitionFailureText(transition);
    const HttpResponse response = co_await restClient().post(
        endpoint(QStringLiteral("/api/ship-groups/") + segment(transition.entityId) + QStringLiteral("/transition")),
        transitionBody(transition), createWexleyAuthNetworkHeaders());
    expectStatus(response, 200, context);
    co_return co_await parseRecordAnswer<ShipGroup>(response, context);
}

// Sends a partial update: an argument left empty is omitted from the body, not sent as a blank, so
// existing values cannot be cleared this way. With nothing set, the request still goes out with
// {}.
QCoro::Task<ShipGroup> ShipGroupsApi::updateShipGroup(QString id, QString boxBarcode, QString productBoxType,
                                                      std::optional<QStringList> productBoxesBarcodeList,
                                                      QString trackingNumber, double weight)
{
    ordered_json body = ordered_json::object();
    if (!boxBarcode.isEmpty())
        body["box_barcode"] = toJsonText(boxBarcode);
    if (!productBoxType.isEmpty())
        body["product_box_type"] = toJsonText(productBoxType);
    // Zero, negative and NaN weights are left out as well: 2.5 is sent, 0 and -1 are not.
    if (std::isfinite(weight) && weight > 0) // an infinite weight would go out as null
        body["weight"] = weight;
    if (!trackingNumber.isEmpty())
        body["tracking_number"] = toJsonText(trackingNumber);
    // A missing list and an empty list are treated alike, so passing an empty list does not remove
    // the boxes from the group. The first test also guards the dereference.
    if (productBoxesBarcodeList && !productBoxesBarcodeList->isEmpty())
        body["product_boxes"] = productBoxesArray(*productBoxesBarcodeList);

    const QString context = QStringLiteral("Cannot update ship group ") + id;
    const HttpResponse response = co_await restClient().patch(
        endpoint(QStringLiteral("/api/ship-groups/") + segment(id) + QStringLiteral("/update")), bodyText(body),
        createWexleyAuthNetworkHeaders());
    expectStatus(response, 200, context);
    co_return co_await parseRecordAnswer<ShipGroup>(response, context);
}

QCoro::Task<ShipGroup> ShipGroupsApi::createShipGroup(QStringList productBoxBarcodes, QString boxBarcode,
                                                      QString productBoxType)
{
    ordered_json body = ordered_json::object();
    if (!boxBarcode.isEmpty())
        body["box_barcode"] = toJsonText(boxBarcode);
    if (!productBoxType.isEmpty())
        body["product_box_type"] = toJsonText(productBoxType);
    // Without barcodes the key is absent from the body, although the failure text still shows an
    // empty pair of brackets.
    if (!productBoxBarcodes.isEmpty())
        body["product_boxes"] = productBoxesArray(productBoxBarcodes);

    const QString context = QStringLiteral("Cannot create ship group with product boxes [")
        + productBoxBarcodes.join(QStringLiteral(", ")) + QLatin1Char(']');
    // The group has no id yet, so the path is fixed; the caller learns about the new group from
    // the returned record.
    const HttpResponse response = co_await restClient().post(endpoint(QStringLiteral("/api/ship-groups/create")),
                                                            bodyText(body), createWexleyAuthNetworkHeaders());
    // Creation is confirmed by 200 here, whereas creating a product box expects 201; the two
    // checks are not interchangeable.
    expectStatus(response, 200, context);
    co_return co_await parseRecordAnswer<ShipGroup>(response, context);
}
