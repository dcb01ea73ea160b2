/*
 * Fetches, searches, transitions and edits product boxes. Calls that name one box put its encoded
 * barcode or entity id in the path, and the answer is parsed only after the check for status 200.
 * Edits build a partial JSON body, which is also turned into readable text for the failure
 * message.
 */
#include "core/api/quillon/product_boxes_api.h"

#include "core/api/quillon/transition_body.h"
#include "core/network/rest_client.h"

#include <QStringList>

namespace {

// The body as the operator reads it in the failure text: {key: value, ...}.
QString describeBody(const nlohmann::ordered_json &body)
{
    QStringList pairs;
    for (auto it = body.begin(); it != body.end(); ++it) {
        // Strings are taken out directly because dump() would add quotes and escapes; numbers and
        // other values use their JSON form. A body with quantity 5 and barcode X1 reads {quantity:
        // 5, barcode: X1}.
        const QString value = it->is_string() ? jsonText(*it) : QString::fromStdString(it->dump());
        pairs.append(QString::fromStdString(it.key()) + QStringLiteral(": ") + value);
    }
    // With no pairs the result is {}, so a call that changes nothing is still described.
    return QLatin1Char('{') + pairs.join(QStringLiteral(", ")) + QLatin1Char('}');
}

} // namespace

QCoro::Task<ProductBox> ProductBoxesApi::fetchProductBox(QString barcode)
{
    const QString context = QStringLiteral("Cannot fetch product box ") + barcode;
    const HttpResponse response = co_await restClient().get(
        endpoint(QStringLiteral("/api/product-boxes/") + segment(barcode)), createWexleyAuthNetworkHeaders());
    expectStatus(response, 200, context);
    co_return co_await parseRecordAnswer<ProductBox>(response, context);
}

QCoro::Task<QList<ProductBox>> ProductBoxesApi::searchProductBoxes(QueryMap query)
{
    const QString context = QStringLiteral("Cannot fetch product boxes");
    const HttpResponse response = co_await restClient().get(endpoint(QStringLiteral("/api/product-boxes"), query),
                                                           createWexleyAuthNetworkHeaders());
    expectStatus(response, 200, context);
    co_return co_await parseListAnswer<ProductBox>(response, context);
}

QCoro::Task<ProductBox> ProductBoxesApi::requestTransition(Transition transition)
{
    const QString context = transitionFailureText(transition);
    const HttpResponse response = co_await restClient().post(
        endpoint(QStringLiteral("/api/product-boxes/") + segment(transition.entityId) + QStringLiteral("/transition")),
        transitionBody(transition), createWexleyAuthNetworkHeaders());
    expectStatus(response, 200, context);
    co_return co_await parseRecordAnswer<ProductBox>(response, context);
}

// Empty text and a zero quantity mean "leave as it is", so this method cannot clear a box type or
// set a quantity to 0.
QCoro::Task<ProductBox> ProductBoxesApi::updateProductBox(QString barcode, QString newId, QString productBoxType,
                                                          int quantity)
{
    ordered_json body = ordered_json::object();
    if (!productBoxType.isEmpty())
        body["product_box_type"] = toJsonText(productBoxType);
    if (quantity != 0)
        body["quantity"] = quantity;
    // The new barcode travels in the body, while the path below uses the current one to find the
    // box. After a rename, later calls need the new barcode.
    if (!newId.isEmpty())
        body["barcode"] = toJsonText(newId);

    // Must come after the body is complete, because describeBody lists just the fields present at
    // that moment.
    const QString context = QStringLiteral("Cannot update product box ") + barcode
        + QStringLiteral(", new parameters: ") + describeBody(body);
    const HttpResponse response = co_await restClient().patch(
        endpoint(QStringLiteral("/api/product-boxes/") + segment(barcode)), bodyText(body),
        createWexleyAuthNetworkHeaders());
    expectStatus(response, 200, context);
    co_return co_await parseRecordAnswer<ProductBox>(response, context);
}
