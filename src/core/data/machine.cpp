/*
 * Maps a press record to JSON and back through JsonReader, using the same eight keys both ways. A
 * required key that is missing or mistyped makes fromJson throw, so no partly read Machine gets
 * out.
 */
#include "core/data/machine.h"

#include "core/data/json_reader.h"

Machine Machine::fromJson(const ordered_json &json)
{
    const JsonReader in(json, "Machine");
    Machine machine;
    machine.id = in.requiredInt("id");
    machine.name = in.requiredText("name");
    machine.shortName = in.requiredText("shortName");
    machine.isEnabled = in.requiredBool("isEnabled");
    machine.proxyUrl = in.requiredText("proxyUrl");
    machine.category = in.requiredText("category");
    // May be missing or null and is then empty; toJson still writes the key, as "".
    machine.defaultTrayName = in.optionalText("defaultTrayName");
    machine.stackerHeight = in.requiredNumber("stackerHeight");
    return machine;
}

ordered_json Machine::toJson() const
{
    ordered_json json = ordered_json::object();
    json["id"] = id;
    json["name"] = toJsonText(name);
    json["shortName"] = toJsonText(shortName);
    json["isEnabled"] = isEnabled;
    json["proxyUrl"] = toJsonText(proxyUrl);
    json["category"] = toJsonText(category);
    json["defaultTrayName"] = toJsonText(defaultTrayName);
    json["stackerHeight"] = stackerHeight;
    return json;
}
