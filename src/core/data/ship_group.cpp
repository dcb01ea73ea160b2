/*
 * Converts a shipment between JSON and its struct and looks up the status of a workflow action. On
 * reading, only the id, the workflow and the items are asked for as required; the other keys are
 * optional. On writing, every key is set, so a group read from sparse JSON comes back out with
 * more keys than it had.
 */
#include "core/data/ship_group.h"

#include "core/data/json_reader.h"

ShipGroup ShipGroup::fromJson(const ordered_json &json)
{
    const JsonReader in(json, "ShipGroup");
    ShipGroup group;
    group.id = in.requiredText("id");
    group.bin = in.optionalText("bin");
    group.order = in.optionalInt("order");
    group.barcode = in.optionalText("box_barcode");
    group.weight = in.optionalNumber("weight");
    group.weightUnits = in.optionalText("weight_units");
    group.shipType = in.optionalText("ship_type");
    group.contract = in.optionalText("contract");
    group.truck = in.optionalText("truck");
    group.productBoxType = in.optionalText("product_box_type");
    group.shippingDate = in.optionalText("shipping_date");
    group.trackingNumber = in.optionalText("tracking_number");
    group.workflow = in.requiredWorkflow("workflow");
    group.items = in.requiredList<ShipGroupItem>("items");
    group.expiresAt = in.optionalDateTime("expires", noExpiryMarker());
    return group;
}

ordered_json ShipGroup::toJson() const
{
    ordered_json json = ordered_json::object();
    json["id"] = toJsonText(id);
    json["bin"] = toJsonText(bin);
    json["order"] = order;
    json["box_barcode"] = toJsonText(barcode);
    json["weight"] = weight;
    json["weight_units"] = toJsonText(weightUnits);
    json["ship_type"] = toJsonText(shipType);
    json["contract"] = toJsonText(contract);
    json["truck"] = toJsonText(truck);
    json["product_box_type"] = toJsonText(productBoxType);
    json["shipping_date"] = toJsonText(shippingDate);
    json["tracking_number"] = toJsonText(trackingNumber);
    json["workflow"] = workflowToJson(workflow);
    json["items"] = listToJson(items);
    // The no-expiry marker is written like any other date, so a group without an expiry still
    // carries the key.
    json["expires"] = toJsonText(formatIsoDateTime(expiresAt));
    return json;
}

// The first step with this action decides; an empty workflow, as in a default-constructed group,
// gives unknown.
WorkflowStatus ShipGroup::workflowStatus(WorkflowAction action) const
{
    return workflowStatusOf(workflow, action);
}
