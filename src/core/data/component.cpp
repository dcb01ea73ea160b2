/*
 * Reads a component with its workflow steps from JSON, writes it back, and answers the status of
 * one workflow action from those steps.
 */
#include "core/data/component.h"

#include "core/data/json_reader.h"

Component Component::fromJson(const ordered_json &json)
{
    const JsonReader in(json, "Component");
    Component component;
    component.barcode = in.requiredText("barcode");
    component.order = in.requiredInt("order");
    component.orderItem = in.requiredInt("order_item");
    component.quantity = in.requiredInt("quantity");
    component.pressSheet = in.requiredInt("press_sheet");
    component.pressSheetItem = in.requiredInt("press_sheet_item");
    component.stagingArea = in.optionalText("staging_area");
    // One step that cannot be read makes the whole component fail, with the key named in the
    // error.
    component.workflow = in.requiredWorkflow("workflow");
    // The key may be absent or null, in which case the reader's fallback decides; a value that is
    // not a bool throws.
    component.status = in.optionalBool("valid") ? EntityStatus::valid : EntityStatus::invalid;
    return component;
}

ordered_json Component::toJson() const
{
    ordered_json json = ordered_json::object();
    json["barcode"] = toJsonText(barcode);
    json["order"] = order;
    json["order_item"] = orderItem;
    json["quantity"] = quantity;
    json["press_sheet"] = pressSheet;
    json["press_sheet_item"] = pressSheetItem;
    json["staging_area"] = toJsonText(stagingArea);
    json["workflow"] = workflowToJson(workflow);
    // A status other than valid is written as false.
    json["valid"] = status == EntityStatus::valid;
    return json;
}

WorkflowStatus Component::workflowStatus(WorkflowAction action) const
{
    return workflowStatusOf(workflow, action);
}
