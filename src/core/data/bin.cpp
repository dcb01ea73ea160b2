/*
 * Reads a storage bin from JSON and writes it back under the same keys.
 */
#include "core/data/bin.h"

#include "core/data/json_reader.h"

Bin Bin::fromJson(const ordered_json &json)
{
    const JsonReader in(json, "Bin");
    Bin bin;
    bin.id = in.requiredInt("id");
    bin.aisle = in.requiredText("aisle");
    bin.name = in.requiredText("name");
    bin.preference = in.requiredInt("preference");
    // This key, "ship_group" and "order" may be absent or null, but a value of the wrong type
    // still throws.
    bin.primaryAssignment = in.optionalText("primary_assignment");
    bin.shipGroup = in.optionalText("ship_group");
    bin.order = in.optionalInt("order");
    bin.enabled = in.requiredBool("enabled");
    return bin;
}

ordered_json Bin::toJson() const
{
    ordered_json json = ordered_json::object();
    json["id"] = id;
    json["aisle"] = toJsonText(aisle);
    json["name"] = toJsonText(name);
    json["preference"] = preference;
    // Written even when the key was absent on reading, so the output holds all eight keys.
    json["primary_assignment"] = toJsonText(primaryAssignment);
    json["ship_group"] = toJsonText(shipGroup);
    json["order"] = order;
    json["enabled"] = enabled;
    return json;
}
