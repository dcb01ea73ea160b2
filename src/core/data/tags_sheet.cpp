/*
 * Converts a sheet of tags between JSON and its struct, with the tags as a nested list, and makes
 * placeholders that hold just an id.
 */
#include "core/data/tags_sheet.h"

#include "core/data/json_reader.h"

// Status, counts and type stay at their defaults, and the tag list is empty.
TagsSheet TagsSheet::placeholder(int id)
{
    TagsSheet sheet;
    sheet.id = id;
    return sheet;
}

TagsSheet TagsSheet::fromJson(const ordered_json &json)
{
    const JsonReader in(json, "TagsSheet");
    TagsSheet sheet;
    sheet.id = in.requiredInt("id");
    sheet.status = in.requiredInt("status");
    sheet.type = in.requiredText("type");
    sheet.tags = in.requiredList<Tag>("tags");
    sheet.created = in.requiredText("created");
    sheet.rows = in.requiredInt("rows");
    sheet.columns = in.requiredInt("columns");
    // Taken as sent; it is not derived from the tags list.
    sheet.tagsQuantity = in.requiredInt("tagsQuantity");
    return sheet;
}

ordered_json TagsSheet::toJson() const
{
    ordered_json json = ordered_json::object();
    json["id"] = id;
    json["status"] = status;
    json["type"] = toJsonText(type);
    json["tags"] = listToJson(tags);
    json["created"] = toJsonText(created);
    json["rows"] = rows;
    json["columns"] = columns;
    json["tagsQuantity"] = tagsQuantity;
    return json;
}
