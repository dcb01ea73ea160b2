/*
 * Converts a product between its JSON object and the plain struct; both directions use the same
 * five keys, and reading asks for each of them as required.
 */
#include "core/data/product.h"

#include "core/data/json_reader.h"

Product Product::fromJson(const ordered_json &json)
{
    const JsonReader in(json, "Product");
    Product product;
    product.name = in.requiredText("name");
    product.width = in.requiredNumber("width");
    product.height = in.requiredNumber("height");
    product.printable = in.requiredBool("printable");
    product.enabled = in.requiredBool("enabled");
    return product;
}

ordered_json Product::toJson() const
{
    // ordered_json keeps insertion order, so these assignments fix the key order of the output.
    ordered_json json = ordered_json::object();
    json["name"] = toJsonText(name);
    json["width"] = width;
    json["height"] = height;
    json["printable"] = printable;
    json["enabled"] = enabled;
    return json;
}
