/*
 * Converts a packer table between JSON and its struct, handling "items" as a typed list of
 * ProductItem, whose own fromJson marks bad payloads instead of throwing.
 */
#include "core/data/product_table.h"

#include "core/data/json_reader.h"

ProductTable ProductTable::fromJson(const ordered_json &json)
{
    const JsonReader in(json, "ProductTable");
    ProductTable table;
    table.name = in.requiredText("name");
    table.items = in.requiredList<ProductItem>("items");
    return table;
}

ordered_json ProductTable::toJson() const
{
    ordered_json json = ordered_json::object();
    json["name"] = toJsonText(name);
    json["items"] = listToJson(items);
    return json;
}
