/*
 * Reads a box type from JSON and writes it back; all five keys are required.
 */
#include "core/data/box.h"

#include "core/data/json_reader.h"

Box Box::fromJson(const ordered_json &json)
{
    const JsonReader in(json, "Box");
    Box box;
    // Keys are matched letter by letter, so "type" would be reported as missing; toJson must use
    // the same capitals.
    box.type = in.requiredText("Type");
    box.width = in.requiredNumber("Width");
    box.height = in.requiredNumber("Height");
    box.depth = in.requiredNumber("Depth");
    box.enable = in.requiredBool("Enable");
    return box;
}

ordered_json Box::toJson() const
{
    ordered_json json = ordered_json::object();
    json["Type"] = toJsonText(type);
    json["Width"] = width;
    json["Height"] = height;
    json["Depth"] = depth;
    json["Enable"] = enable;
    return json;
}
