/*
 * Converts a press sheet between JSON and its struct and looks up its file URLs by key. The
 * positions in items take no part in either direction: fromJson leaves them empty and toJson drops
 * them.
 */
#include "core/data/press_sheet.h"

#include "core/data/json_reader.h"

PressSheet PressSheet::fromJson(const ordered_json &json)
{
    const JsonReader in(json, "PressSheet");
    PressSheet sheet;
    sheet.id = in.requiredInt("id");
    sheet.quantity = in.requiredInt("quantity");
    sheet.status = in.requiredEnum<EntityStatus>("status");
    sheet.isInlineProduction = in.optionalBool("is_inline_production");
    sheet.workflow = in.requiredWorkflow("workflow");
    sheet.previews = in.requiredTextMap("previews");
    sheet.original = in.requiredTextMap("original");
    // A missing or null expiry becomes the marker, and toJson then writes that marker as a date
    // text rather than leaving the key out.
    sheet.expiresAt = in.optionalDateTime("expires", noExpiryMarker());
    return sheet;
}

ordered_json PressSheet::toJson() const
{
    ordered_json json = ordered_json::object();
    json["id"] = id;
    json["quantity"] = quantity;
    json["status"] = toJsonText(wireWord(status));
    json["is_inline_production"] = isInlineProduction;
    json["workflow"] = workflowToJson(workflow);
    json["previews"] = textMapToJson(previews);
    json["original"] = textMapToJson(original);
    json["expires"] = toJsonText(formatIsoDateTime(expiresAt));
    return json;
}

QString PressSheet::frontPreview() const
{
    return textMapValue(previews, u"front");
}

QString PressSheet::backPreview() const
{
    return textMapValue(previews, u"back");
}

// Reads the original map, not previews; the result is empty when the sheet has no "uv_front"
// entry.
QString PressSheet::uvFrontOriginalFile() const
{
    return textMapValue(original, u"uv_front");
}

QString PressSheet::uvBackOriginalFile() const
{
    return textMapValue(original, u"uv_back");
}

WorkflowStatus PressSheet::workflowStatus(WorkflowAction action) const
{
    return workflowStatusOf(workflow, action);
}
