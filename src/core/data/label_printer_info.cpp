/*
 * Converts a label printer record to and from JSON. Each of its three keys is required, so a
 * missing or mistyped one throws JsonParseError instead of giving a half-filled record.
 */
#include "core/data/label_printer_info.h"

#include "core/data/json_reader.h"

LabelPrinterInfo LabelPrinterInfo::fromJson(const ordered_json &json)
{
    const JsonReader in(json, "LabelPrinterInfo");
    LabelPrinterInfo info;
    info.name = in.requiredText("name");
    info.serviceAddress = in.requiredText("service_address");
    info.enabled = in.requiredBool("enabled");
    return info;
}

ordered_json LabelPrinterInfo::toJson() const
{
    ordered_json json = ordered_json::object();
    json["name"] = toJsonText(name);
    json["service_address"] = toJsonText(serviceAddress);
    json["enabled"] = enabled;
    return json;
}
