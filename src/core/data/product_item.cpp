/*
 * Reads and writes a packer table item whose fields sit in a JSON text wrapped in base64 under
 * "info", beside a plain "id". Reading goes from the outer object to the decoded bytes to the
 * inner object, and readInto fills the item field by field on the way. ProductItem::fromJson turns
 * a parse failure at any of these stages into the undecodable mark instead of passing it on.
 */
#include "core/data/product_item.h"

#include "core/data/json_reader.h"

#include <vector>

namespace {

// Takes the item by reference so that fields assigned before a throw survive in the caller. The
// order of the reads therefore decides what a damaged item still shows, and id comes first.
void readInto(ProductItem &item, const ordered_json &json)
{
    const JsonReader in(json, "ProductItem");
    item.id = in.optionalText("id");
    // Without the abort option Qt would skip characters outside the base64 alphabet and return
    // altered bytes.
    const auto decoded =
        QByteArray::fromBase64Encoding(in.requiredText("info").toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        in.fail("info", QStringLiteral("is not valid base64"));
    // The JSON parser rejects ill-formed UTF-8 as well as bad JSON.
    const ordered_json payloadJson = ordered_json::parse(decoded.decoded.begin(), decoded.decoded.end(), nullptr, false);
    // With exceptions switched off in parse(), bad input comes back as a discarded value that has
    // to be tested before use.
    if (payloadJson.is_discarded())
        in.fail("info", QStringLiteral("does not hold JSON"));

    const JsonReader payload(payloadJson, "ProductItem payload");
    item.order = payload.requiredInt("order");
    item.orderItem = payload.requiredInt("orderItem");
    item.frontPreview = payload.requiredText("frontPreview");
    item.backPreview = payload.optionalText("backPreview");
    item.pressSheetId = payload.requiredInt("pressSheetId");
    item.quantity = payload.requiredInt("quantity");
    item.boxType = payload.requiredText("boxType");
    item.isComponent = payload.optionalBool("isComponent");
    item.expiresAt = QDateTime::fromMSecsSinceEpoch(payload.optionalInt64("expires", 1), Qt::LocalTime);
    item.isSingle = payload.optionalBool("isSingle");
    item.isRush = payload.optionalBool("isRush");
    item.positions = payload.requiredIntList("positions");
}

} // namespace

ProductItem ProductItem::fromJson(const ordered_json &json)
{
    ProductItem item;
    try {
        readInto(item, json);
    } catch (const JsonParseError &) {
        // If reading quantity throws, the previews and pressSheetId stay, but order and orderItem
        // become -1 even though they had been read.
        item.order = undecodable;
        item.orderItem = undecodable;
    } catch (const ordered_json::exception &) {
        item.order = undecodable;
        item.orderItem = undecodable;
    }
    return item;
}

ordered_json ProductItem::toJson() const
{
    ordered_json payload = ordered_json::object();
    payload["order"] = order;
    payload["orderItem"] = orderItem;
    payload["frontPreview"] = toJsonText(frontPreview);
    payload["backPreview"] = toJsonText(backPreview);
    payload["pressSheetId"] = pressSheetId;
    payload["quantity"] = quantity;
    payload["boxType"] = toJsonText(boxType);
    payload["isComponent"] = isComponent;
    payload["expires"] = expiresAt.toMSecsSinceEpoch();
    payload["isSingle"] = isSingle;
    payload["isRush"] = isRush;
    payload["positions"] = std::vector<int>(positions.begin(), positions.end());

    // The payload must be complete by now, since "info" is an encoded snapshot of it.
    const std::string text = payload.dump();
    ordered_json json = ordered_json::object();
    json["info"] = QByteArray(text.data(), qsizetype(text.size())).toBase64().toStdString();
    json["id"] = toJsonText(id);
    return json;
}
