#include "core/data/press_sheet_item.h"

#include "core/data/json_reader.h"

PressSheetItem PressSheetItem::fromJson(const ordered_json &json)
{
    const JsonReader in(json, "PressSheetItem");
    PressSheetItem item;
    item.pressSheet = in.requiredInt("press_sheet");
    item.position = in.requiredInt("position");
    // Missing or null order numbers become 0, so a position without an order yields a placeholder
    // for order 0, item 0.
    item.order = in.optionalInt("order");
    item.orderItemNumber = in.optionalInt("order_item");
    item.signature = in.requiredInt("signature");
    item.url = in.requiredText("url");
    item.flip = in.requiredBool("flip");
    item.reprintCount = in.requiredInt("reprint_count");
    item.copyCount = in.optionalInt("copy_count");
    item.isValid = in.requiredBool("is_valid");
    item.isBlank = in.requiredBool("is_blank");
    item.isProcessed = in.requiredBool("is_processed");
    item.isReprinted = in.requiredBool("is_reprinted");
    item.autoQc = in.requiredBool("auto_qc");
    item.contract = in.optionalText("contract");
    item.produces = in.optionalText("produces");
    item.boxByMultiples = in.requiredInt("box_by_multiples");
    item.backTrimRequired = in.requiredBool("back_trim_required");
    item.quantityToBox = in.requiredInt("quantity_to_box");
    // The fallback is 1, matching the member's default, unlike the other optional numbers here,
    // which fall back to 0.
    item.singletonSlots = in.optionalInt("singleton_slots", 1);
    // Must follow the reads of order and orderItemNumber, since it copies their values; placed
    // earlier it would get zeros.
    item.orderItem = OrderItem::placeholder(item.order, item.orderItemNumber);
    return item;
}

ordered_json PressSheetItem::toJson() const
{
    ordered_json json = ordered_json::object();
    json["press_sheet"] = pressSheet;
    json["position"] = position;
    json["order"] = order;
    // Taken from the position's own number, not from orderItem, so replacing the placeholder with
    // a fetched item doesn't change what is written.
    json["order_item"] = orderItemNumber;
    json["signature"] = signature;
    json["url"] = toJsonText(url);
    json["flip"] = flip;
    json["reprint_count"] = reprintCount;
    json["copy_count"] = copyCount;
    json["is_valid"] = isValid;
    json["is_blank"] = isBlank;
    json["is_processed"] = isProcessed;
    json["is_reprinted"] = isReprinted;
    json["auto_qc"] = autoQc;
    json["contract"] = toJsonText(contract);
    json["produces"] = toJsonText(produces);
    json["box_by_multiples"] = boxByMultiples;
    json["back_trim_required"] = backTrimRequired;
    json["quantity_to_box"] = quantityToBox;
    json["singleton_slots"] = singletonSlots;
    return json;
}
