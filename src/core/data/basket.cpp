/*
 * Reads a basket with its jobs from JSON and writes it back under the same keys. A required key
 * that is missing or mistyped throws, so no half-filled basket is returned.
 */
#include "core/data/basket.h"

#include "core/data/json_reader.h"

Basket Basket::fromJson(const ordered_json &json)
{
    const JsonReader in(json, "Basket");
    Basket basket;
    basket.id = in.requiredInt("id");
    basket.substrate = in.requiredText("substrate");
    basket.substrateWidth = in.requiredNumber("substrateWidth");
    basket.substrateHeight = in.requiredNumber("substrateHeight");
    basket.operation = in.requiredText("operation");
    basket.machine = in.requiredText("machine");
    basket.state = in.requiredText("state");
    basket.count = in.requiredInt("count");
    basket.quantity = in.requiredInt("quantity");
    // An absent key and a null both become nullopt, and toJson writes nullopt as null, so an
    // absent key comes back as an explicit null.
    basket.shippingPeriods = in.nullableText("shippingPeriods");
    basket.jobs = in.requiredList<Job>("jobs");
    return basket;
}

ordered_json Basket::toJson() const
{
    ordered_json json = ordered_json::object();
    // ordered_json keeps insertion order, so the order of these lines is the key order of the
    // output.
    json["id"] = id;
    json["substrate"] = toJsonText(substrate);
    json["substrateWidth"] = substrateWidth;
    json["substrateHeight"] = substrateHeight;
    json["operation"] = toJsonText(operation);
    json["machine"] = toJsonText(machine);
    json["state"] = toJsonText(state);
    json["count"] = count;
    json["quantity"] = quantity;
    json["shippingPeriods"] = shippingPeriods ? toJsonText(*shippingPeriods) : ordered_json(nullptr);
    json["jobs"] = listToJson(jobs);
    return json;
}
