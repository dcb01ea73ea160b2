/*
 * Fetches a packing-list label that arrives as base64 text inside a JSON object and unpacks it in
 * checked steps, throwing JsonParseError when the shape or the encoding is wrong.
 */
#include "core/api/quillon/labels_api.h"

#include "core/data/json_parse_error.h"
#include "core/network/rest_client.h"

QCoro::Task<QString> LabelsApi::fetchShipBoxLabel(QString barcode)
{
    const QString context = QStringLiteral("Cannot fetch ship box label for ") + barcode;
    const HttpResponse response = co_await restClient().get(
        endpoint(QStringLiteral("/api/ship-groups/") + segment(barcode) + QStringLiteral("/labels/packing-list")),
        createWexleyAuthNetworkHeaders());
    expectStatus(response, 200, context);
    const ordered_json json = jsonBody(response, context);
    if (!json.is_object())
        throw JsonParseError(context + QStringLiteral(": the answer is not a JSON object"));
    const auto label = json.find("label");
    if (label == json.end() || !label->is_string())
        throw JsonParseError(context + QStringLiteral(": the answer has no text \"label\""));
    // Strict decoding matters: the default mode skips invalid characters and would yield a damaged
    // label instead of an error.
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(label->get<std::string>()),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw JsonParseError(context + QStringLiteral(": \"label\" is not valid base64"));
    // Latin-1 maps byte 0xE9 to U+00E9; UTF-8 decoding could merge or replace bytes.
    co_return QString::fromLatin1(*decoded);
}
