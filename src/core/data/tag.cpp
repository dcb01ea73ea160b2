/*
 * Converts a tag between JSON and its struct; the id, row and column are required on reading and
 * the three other texts optional, yet toJson writes every key.
 */
#include "core/data/tag.h"

#include "core/data/json_reader.h"

Tag Tag::fromJson(const ordered_json &json)
{
    const JsonReader in(json, "Tag");
    Tag tag;
    tag.tagId = in.requiredText("tagId");
    tag.boxType = in.optionalText("boxType");
    tag.state = in.optionalText("state");
    tag.row = in.requiredInt("row");
    tag.column = in.requiredInt("column");
    tag.details = in.optionalText("details");
    return tag;
}

ordered_json Tag::toJson() const
{
    ordered_json json = ordered_json::object();
    json["tagId"] = toJsonText(tagId);
    json["boxType"] = toJsonText(boxType);
    json["state"] = toJsonText(state);
    json["row"] = row;
    json["column"] = column;
    json["details"] = toJsonText(details);
    return json;
}
