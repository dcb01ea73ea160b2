/*
 * Converts a product box to and from JSON and answers questions about its progress through the
 * workflow. fromJson fills a fresh box through a JsonReader and toJson writes the same keys back,
 * so a key renamed in one must be renamed in the other. The workflow queries only read the step
 * list and change nothing.
 */
#include "core/data/product_box.h"

#include "core/data/json_reader.h"

// Leaves all but the barcode at its default, so the status is invalid and, with no steps,
// workflowStatus gives unknown for any action.
ProductBox ProductBox::placeholder(const QString &barcode)
{
    ProductBox box;
    box.barcode = barcode;
    return box;
}

ProductBox ProductBox::fromJson(const ordered_json &json)
{
    const JsonReader in(json, "ProductBox");
    ProductBox box;
    box.barcode = in.requiredText("barcode");
    box.bin = in.optionalText("bin");
    box.order = in.requiredInt("order");
    box.orderItem = in.requiredInt("order_item");
    box.quantity = in.requiredInt("quantity");
    box.status = in.requiredEnum<EntityStatus>("status");
    box.weight = in.requiredNumber("weight");
    box.productBoxType = in.requiredText("product_box_type");
    box.pressSheet = in.optionalInt("press_sheet");
    box.shippingBox = in.optionalText("shipping_box");
    box.pressSheetItems = in.requiredIntList("press_sheet_items");
    box.workflow = in.requiredWorkflow("workflow");
    box.expiresAt = in.optionalDateTime("expires", noExpiryMarker());
    return box;
}

ordered_json ProductBox::toJson() const
{
    ordered_json json = ordered_json::object();
    json["barcode"] = toJsonText(barcode);
    json["bin"] = toJsonText(bin);
    json["order"] = order;
    json["order_item"] = orderItem;
    json["quantity"] = quantity;
    json["status"] = toJsonText(wireWord(status));
    json["weight"] = weight;
    json["product_box_type"] = toJsonText(productBoxType);
    json["press_sheet"] = pressSheet;
    json["shipping_box"] = toJsonText(shippingBox);
    json["press_sheet_items"] = ordered_json(std::vector<int>(pressSheetItems.begin(), pressSheetItems.end()));
    json["workflow"] = workflowToJson(workflow);
    json["expires"] = toJsonText(formatIsoDateTime(expiresAt));
    return json;
}

WorkflowStatus ProductBox::workflowStatus(WorkflowAction action) const
{
    return workflowStatusOf(workflow, action);
}

// With "done:printing" and "needs:cutting" the loop stops at cutting; once both are done it falls
// through to last(), so a finished box reports done.
WorkflowElement ProductBox::currentWorkflowElement() const
{
    for (const WorkflowElement &element : workflow) {
        if (element.status != WorkflowStatus::done)
            return element;
    }
    // last() must not be called on an empty list. The default step names aqueous_coating, so
    // callers have to look at its status, not its action.
    if (workflow.isEmpty())
        return WorkflowElement{};
    return workflow.last();
}
