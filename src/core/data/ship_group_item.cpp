/*
 * Converts one ship group line between JSON and its struct, with all four keys required on
 * reading.
 */
#include "core/data/ship_group_item.h"

#include "core/data/json_reader.h"

ShipGroupItem ShipGroupItem::fromJson(const ordered_json &json)
{
    const JsonReader in(json, "ShipGroupItem");
    ShipGroupItem item;
    item.referenceId = in.requiredText("reference_id");
    item.status = in.requiredEnum<ShipGroupItemStatus>("status");
    item.product = in.requiredText("product");
    item.quantity = in.requiredInt("quantity");
    return item;
}

ordered_json ShipGroupItem::toJson() const
{
    ordered_json json = ordered_json::object();
    json["reference_id"] = toJsonText(referenceId);
    // These wire words differ from the member names by more than case: NotYetOnSheet is written as
    // "not yet on sheet".
    json["status"] = toJsonText(wireWord(status));
    json["product"] = toJsonText(product);
    json["quantity"] = quantity;
    return json;
}
