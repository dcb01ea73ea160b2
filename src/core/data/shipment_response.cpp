/*
 * Converts a shipment between JSON and its struct and unpacks the label it carries. The label
 * stays in base64 in data through both conversions and is decoded only when shippingLabel is
 * called. Bad base64 in an otherwise good message therefore shows up at that later call.
 */
#include "core/data/shipment_response.h"

#include "core/data/iso_date_time.h"
#include "core/data/json_reader.h"

namespace {

// Writes an empty optional as JSON null, so the key stays in the object and a missing text remains
// distinct from an empty one.
ordered_json nullableText(const std::optional<QString> &text)
{
    return text ? toJsonText(*text) : ordered_json(nullptr);
}

} // namespace

ShipmentResponse ShipmentResponse::fromJson(const ordered_json &json)
{
    const JsonReader in(json, "ShipmentResponse");
    ShipmentResponse shipment;
    shipment.id = in.requiredInt("id");
    shipment.data = in.requiredText("data");
    shipment.tradeDocumentData = in.nullableText("tradeDocumentData");
    shipment.tradeDocumentSent = in.requiredBool("tradeDocumentSent");
    shipment.format = in.requiredText("format");
    shipment.trackingNumber = in.requiredText("trackingNumber");
    shipment.price = in.requiredNumber("price");
    shipment.currencyCode = in.nullableText("currencyCode");
    shipment.deliveryDate = in.nullableDateTime("deliveryDate");
    shipment.packageTag = in.nullableText("packageTag");
    shipment.weight = in.requiredNumber("weight");
    shipment.serviceCode = in.requiredText("serviceCode");
    shipment.shipperType = in.requiredText("shipperType");
    return shipment;
}

ordered_json ShipmentResponse::toJson() const
{
    ordered_json json = ordered_json::object();
    json["id"] = id;
    json["data"] = toJsonText(data);
    json["tradeDocumentData"] = nullableText(tradeDocumentData);
    json["tradeDocumentSent"] = tradeDocumentSent;
    json["format"] = toJsonText(format);
    json["trackingNumber"] = toJsonText(trackingNumber);
    json["price"] = price;
    json["currencyCode"] = nullableText(currencyCode);
    json["deliveryDate"] = deliveryDate ? toJsonText(formatIsoDateTime(*deliveryDate)) : ordered_json(nullptr);
    json["packageTag"] = nullableText(packageTag);
    json["weight"] = weight;
    json["serviceCode"] = toJsonText(serviceCode);
    json["shipperType"] = toJsonText(shipperType);
    return json;
}

QString ShipmentResponse::shippingLabel() const
{
    const auto decoded = QByteArray::fromBase64Encoding(data.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw JsonParseError(QStringLiteral("ShipmentResponse: key \"data\" is not valid base64"));
    // Latin-1 maps each byte to the code point of the same value: byte 0xE9 becomes U+00E9, and
    // toLatin1() gives 0xE9 back. Decoding as UTF-8 would replace byte sequences that are not
    // valid text.
    return QString::fromLatin1(*decoded);
}
