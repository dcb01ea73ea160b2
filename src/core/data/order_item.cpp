/*
 * Reads and writes one order line, including its nested product and its two-level map of preview
 * URLs (side, then size). Scalar fields go straight through JsonReader, while the previews are
 * walked by hand because their shape varies. The preview getters search the stored lists, so they
 * follow whatever fromJson kept.
 */
#include "core/data/order_item.h"

#include "core/data/json_reader.h"

namespace {

// Searches the sides in order and stops at the first match. The result is empty both when the side
// is absent and when it has no "medium" entry, so callers can't tell the two apart.
QString mediumPreview(const FilesPreviews &previews, QStringView side)
{
    for (const auto &[name, sizes] : previews) {
        if (name == side)
            return textMapValue(sizes, u"medium");
    }
    return {};
}

} // namespace

// Every field but these two keeps its default, so the status is EntityStatus::invalid and the
// expiry is noExpiryMarker().
OrderItem OrderItem::placeholder(int order, int number)
{
    OrderItem item;
    item.order = order;
    item.number = number;
    return item;
}

OrderItem OrderItem::fromJson(const ordered_json &json)
{
    const JsonReader in(json, "OrderItem");
    OrderItem item;
    item.order = in.requiredInt("order");
    item.number = in.requiredInt("number");
    item.referenceId = in.requiredText("reference_id");
    item.status = in.requiredEnum<EntityStatus>("status");
    item.quantity = in.requiredInt("quantity");
    item.quantityToBox = in.requiredInt("quantity_to_box");
    item.expiresAt = in.requiredDateTime("expires");
    item.product = in.requiredRecord<Product>("product");

    // The server sends an empty array (or nothing) for items without previews: only an object counts.
    const ordered_json *previews = in.find("files_previews");
    // find gives nullptr for a missing or null key, hence the pointer test first. A value of
    // another type, even a text or number, is skipped without an error and leaves filesPreviews
    // empty.
    if (previews && previews->is_object()) {
        for (const auto &[side, sizes] : previews->items()) {
            // Once the outer value is an object the checks are strict: {"front": []} fails the
            // whole item, while {"front": {}} is kept as a side without sizes.
            if (!sizes.is_object())
                in.fail("files_previews", QStringLiteral("holds %1 under \"%2\" where an object belongs")
                                              .arg(QLatin1String(sizes.type_name()), QString::fromStdString(side)));
            TextMap urls;
            for (const auto &[size, url] : sizes.items()) {
                if (!url.is_string())
                    in.fail("files_previews",
                            QStringLiteral("holds %1 under \"%2\".\"%3\" where a text belongs")
                                .arg(QLatin1String(url.type_name()), QString::fromStdString(side),
                                     QString::fromStdString(size)));
                urls.append({QString::fromStdString(size), jsonText(url)});
            }
            item.filesPreviews.append({QString::fromStdString(side), urls});
        }
    }
    return item;
}

ordered_json OrderItem::toJson() const
{
    ordered_json json = ordered_json::object();
    json["order"] = order;
    json["number"] = number;
    json["reference_id"] = toJsonText(referenceId);
    json["status"] = toJsonText(wireWord(status));
    json["quantity"] = quantity;
    json["quantity_to_box"] = quantityToBox;
    json["expires"] = toJsonText(formatIsoDateTime(expiresAt));
    json["product"] = product.toJson();
    // Written as an object even without previews, so an item that arrived with [] or no key goes
    // out with {}, which reads back as the same empty list.
    ordered_json previews = ordered_json::object();
    for (const auto &[side, sizes] : filesPreviews)
        previews[side.toStdString()] = textMapToJson(sizes);
    json["files_previews"] = previews;
    return json;
}

QString OrderItem::previewFrontMedium() const
{
    return mediumPreview(filesPreviews, u"front");
}

QString OrderItem::previewBackMedium() const
{
    return mediumPreview(filesPreviews, u"back");
}
