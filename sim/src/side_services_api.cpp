/*
 * Answers the requests of four side services from the data in SiteState. Each handler gets the
 * path segments left after the service prefix, chooses a route by their number and text, and
 * builds the response. dravo(), kelvane() and varrick() first fetch the location's record through
 * sideSite() and work on it by pointer, so a removed lot or an assigned tag shows in later
 * requests. sableway() has no location in its path and derives it from the client's headers. Table
 * lots pass through wireTable() and wireLot() on their way out.
 */
#include "side_services_api.h"

#include "api_replies.h"
#include "site_state.h"

#include <QDateTime>

using ApiReplies::error;
using ApiReplies::json;
using ApiReplies::methodNotAllowed;
using ApiReplies::noRoute;
using ApiReplies::q;
using ApiReplies::s;
using ApiReplies::number;

namespace {

// Builds a new object from the name and the converted lots; the stored table stays as it was, and
// its other members are left out of the answer.
ordered_json wireTable(const ordered_json &table)
{
    ordered_json items = ordered_json::array();
    for (const auto &lot : table["items"])
        items.push_back(SideServicesApi::wireLot(lot));
    return {{"name", table["name"]}, {"items", items}};
}

} // namespace

// Ready-made "info" is sent unchanged and wins over a payload. Otherwise a copy of the payload is
// dumped as compact JSON in its stored member order and base64-encoded; a lot with neither gives
// {} and so "e30=".
ordered_json SideServicesApi::wireLot(const ordered_json &lot)
{
    if (lot.contains("info"))
        return {{"id", lot.value("id", std::string())}, {"info", lot["info"]}};
    ordered_json payload = lot.value("payload", ordered_json::object());
    // The payload carries its expiry as milliseconds since the epoch.
    if (payload.contains("expires") && payload["expires"].is_string()) {
        // "1970-01-01T00:00:01.500Z" becomes 1500. Text that cannot be parsed becomes 1, one
        // millisecond after the epoch, so the member is still a number and lies in the past.
        const QDateTime time = QDateTime::fromString(q(payload["expires"].get<std::string>()), Qt::ISODateWithMs);
        payload["expires"] = time.isValid() ? time.toMSecsSinceEpoch() : 1;
    }
    const QByteArray info = QByteArray::fromStdString(payload.dump()).toBase64();
    return {{"id", lot.value("id", std::string())}, {"info", info.toStdString()}};
}

HttpResponse SideServicesApi::dravo(const HttpRequest &request, const QString &location, const QStringList &rest)
{
    // The location is checked before the method, so a POST to an unknown location gets the 404 and
    // not the method error.
    ordered_json *side = m_state.sideSite(location);
    if (!side)
        return error(404, "Unknown location " + location);
    if (request.method != "GET")
        return methodNotAllowed(request);
    if (rest.size() == 1 && rest[0] == "machines")
        return json(200, SiteState::wire((*side)["machines"]));
    if (rest.size() == 3 && rest[0] == "basket" && rest[1] == "jobouterid") {
        // The first basket with a matching job is sent whole, including its other jobs.
        for (const auto &basket : (*side)["baskets"])
            for (const auto &job : basket["jobs"])
                if (job["outerId"] == s(rest[2]))
                    return json(200, SiteState::wire(basket));
        return error(404, "No basket has a job with outer id " + rest[2]);
    }
    return noRoute(request);
}

HttpResponse SideServicesApi::kelvane(const HttpRequest &request, const QString &location, const QStringList &rest)
{
    ordered_json *side = m_state.sideSite(location);
    if (!side)
        return error(404, "Unknown location " + location);
    // A location without "tables" gets a null member here. nlohmann::json treats null as empty, so
    // the lookups find nothing and the list route answers 404.
    ordered_json &tables = (*side)["tables"];
    // Returns a pointer into the stored array, not a copy, so that the remove route edits the real
    // table. It must not be used after an erase from tables.
    auto findTable = [&](const QString &name) -> ordered_json * {
        for (auto &table : tables)
            if (table["name"] == s(name))
                return &table;
        return nullptr;
    };
    if (rest.size() == 1 && rest[0] == "boxes") {
        if (request.method != "GET")
            return methodNotAllowed(request);
        return json(200, SiteState::wire((*side)["boxes"]));
    }
    if (rest.size() == 1 && rest[0] == "tables") {
        if (request.method != "GET")
            return methodNotAllowed(request);
        // No tables at all is a 404 with an empty body, as the real service answers.
        if (tables.empty())
            return HttpResponse::text(404, QByteArray(), "application/json");
        ordered_json list = ordered_json::array();
        for (const auto &table : tables)
            list.push_back(wireTable(table));
        return json(200, list);
    }
    if (rest.size() == 2 && rest[0] == "table") {
        if (request.method != "GET")
            return methodNotAllowed(request);
        ordered_json *table = findTable(rest[1]);
        if (!table)
            return error(404, "Table " + rest[1] + " not found");
        return json(200, wireTable(*table));
    }
    if (rest.size() == 3 && rest[0] == "table" && rest[2] == "remove") {
        if (request.method != "POST")
            return methodNotAllowed(request);
        ordered_json *table = findTable(rest[1]);
        if (!table)
            return error(404, "Table " + rest[1] + " not found");
        // The whole body is checked before the first erase, so a 400 leaves the table unchanged.
        const auto body = ApiReplies::object(request.body);
        if (!body || !body->contains("itemsIds") || !(*body)["itemsIds"].is_array())
            return error(400, "The body needs \"itemsIds\": an array of item ids", "E_BODY");
        for (const auto &id : (*body)["itemsIds"])
            if (!id.is_string())
                return error(400, "Item ids are texts", "E_BODY");
        ordered_json &items = (*table)["items"];
        // erase() returns the iterator after the removed lot, so only the other branch advances.
        // Requested ids that match no lot are ignored.
        for (auto it = items.begin(); it != items.end();) {
            const ordered_json id = it->value("id", std::string());
            if (std::find((*body)["itemsIds"].begin(), (*body)["itemsIds"].end(), id) != (*body)["itemsIds"].end())
                it = items.erase(it);
            else
                ++it;
        }
        // Taken before the erase below, which destroys the element that table points at. Removing
        // both lots of a two-lot table thus still answers with its name and an empty item list.
        const ordered_json remaining = wireTable(*table);
        // A table whose last lot has gone no longer exists.
        if (items.empty())
            for (auto it = tables.begin(); it != tables.end(); ++it)
                if ((*it)["name"] == s(rest[1])) {
                    // Erasing invalidates the loop's iterator and the items reference, so the loop
                    // has to stop at once.
                    tables.erase(it);
                    break;
                }
        return json(200, remaining);
    }
    return noRoute(request);
}

HttpResponse SideServicesApi::varrick(const HttpRequest &request, const QString &location, const QStringList &rest)
{
    ordered_json *side = m_state.sideSite(location);
    if (!side)
        return error(404, "Unknown location " + location);
    ordered_json &sheets = (*side)["tagSheets"];
    // Searches the tags of the location's sheets and returns a pointer to the stored tag, or null.
    // Adding a sheet may move the array's elements, so such a pointer must not be kept across
    // sheets.push_back().
    auto findTag = [&](const ordered_json &tagId) -> ordered_json * {
        for (auto &sheet : sheets)
            for (auto &tag : sheet["tags"])
                if (tag["tagId"] == tagId)
                    return &tag;
        return nullptr;
    };
    if (rest.size() == 2 && rest[0] == "getTagInfo") {
        if (request.method != "GET")
            return methodNotAllowed(request);
        ordered_json *tag = findTag(s(rest[1]));
        if (!tag)
            return error(404, "Tag " + rest[1] + " not found");
        return json(200, *tag);
    }
    if (rest.size() == 2 && rest[0] == "PressSheet") {
        if (request.method != "GET")
            return methodNotAllowed(request);
        // Text that is not a number leaves id empty and ends in the same 404 as an unknown sheet,
        // not in a 400.
        const auto id = number(rest[1]);
        for (const auto &sheet : sheets)
            if (id && sheet["id"] == *id)
                return json(200, sheet);
        return error(404, "Tag sheet " + rest[1] + " not found");
    }
    if (rest.size() == 1 && rest[0] == "CreateSheet") {
        if (request.method != "POST")
            return methodNotAllowed(request);
        const auto body = ApiReplies::object(request.body);
        // Gives -1 for a missing body, a missing key or a value that is not a JSON integer, such
        // as 4.0 or "4", so the range check below rejects all of these.
        auto intMember = [&](const char *key) -> qint64 {
            return body && body->contains(key) && (*body)[key].is_number_integer() ? (*body)[key].get<qint64>() : -1;
        };
        const qint64 quantity = intMember("tagQty"), rows = intMember("rows"), columns = intMember("columns");
        // Three rows of four columns need a tagQty of exactly 12; 300 tags is the largest sheet
        // accepted.
        if (!body || !body->contains("type") || !(*body)["type"].is_string() || rows <= 0 || columns <= 0
            || quantity != rows * columns || quantity > 300)
            return error(400, "The body needs tagQty = rows x columns and a type", "E_BODY");
        // A counter value of 5 gives sheet 790005, whose tags start at TG79000501. Tag numbers
        // below 10 get one leading zero, while 100 keeps its three digits.
        const qint64 id = 790000 + m_state.nextId("tagSheet");
        ordered_json tags = ordered_json::array();
        // Tags are numbered row by row from 1. With four columns, tag 6 lands in row (6 - 1) / 4 +
        // 1 = 2 and column (6 - 1) % 4 + 1 = 2.
        for (qint64 i = 1; i <= quantity; ++i)
            tags.push_back({{"tagId", "TG" + std::to_string(id) + (i < 10 ? "0" : "") + std::to_string(i)},
                            {"boxType", ""}, {"state", "free"}, {"row", (i - 1) / columns + 1},
                            {"column", (i - 1) % columns + 1}, {"details", ""}});
        ordered_json sheet = {{"id", id}, {"status", 1}, {"type", (*body)["type"]}, {"tags", tags},
                              {"created", SiteState::isoTime(QDateTime::currentDateTimeUtc())}, {"rows", rows},
                              {"columns", columns}, {"tagsQuantity", quantity}};
        sheets.push_back(sheet);
        return json(200, sheet);
    }
    // A trailing slash yields an empty second segment, so both spellings of the path are accepted.
    if ((rest.size() == 1 || (rest.size() == 2 && rest[1].isEmpty())) && rest[0] == "assignBoxType") {
        if (request.method != "POST")
            return methodNotAllowed(request);
        const auto body = ApiReplies::object(request.body);
        if (!body || !body->contains("boxTypeId") || !(*body)["boxTypeId"].is_string()
            || (*body)["boxTypeId"].get<std::string>().empty())
            return error(400, "The body needs \"boxTypeId\"", "E_BODY");
        const ordered_json boxType = (*body)["boxTypeId"];
        // The type has to occur as the "Type" of a box at this location, in the same "boxes" list
        // that kelvane() serves.
        bool knownType = false;
        for (const auto &box : (*side)["boxes"])
            knownType = knownType || box["Type"] == boxType;
        if (!knownType)
            return error(400, "Unknown box type " + q(boxType.get<std::string>()), "E_BOX_TYPE");
        // Tags are gathered first and changed only after the checks have passed, so one unknown id
        // leaves all of them untouched. The pointers hold because no sheet is added in between.
        // "pressSheetId" and "tagIds" may be combined; with neither, the answer is an empty array.
        std::vector<ordered_json *> chosen;
        if (body->contains("pressSheetId")) {
            if (!(*body)["pressSheetId"].is_number_integer())
                return error(400, "\"pressSheetId\" must be an integer", "E_BODY");
            ordered_json *sheet = nullptr;
            for (auto &candidate : sheets)
                if (candidate["id"] == (*body)["pressSheetId"])
                    sheet = &candidate;
            if (!sheet)
                return error(404, "Tag sheet " + q((*body)["pressSheetId"].dump()) + " not found");
            for (auto &tag : (*sheet)["tags"])
                chosen.push_back(&tag);
        }
        if (body->contains("tagIds")) {
            if (!(*body)["tagIds"].is_array())
                return error(400, "\"tagIds\" must be an array", "E_BODY");
            for (const auto &tagId : (*body)["tagIds"]) {
                ordered_json *tag = tagId.is_string() ? findTag(tagId) : nullptr;
                if (!tag)
                    return error(404, "Tag " + q(tagId.dump()) + " not found");
                chosen.push_back(tag);
            }
        }
        ordered_json updated = ordered_json::array();
        // Entries are copied after the change. A tag chosen both by its sheet and by its id is
        // written twice with the same values and listed twice.
        for (ordered_json *tag : chosen) {
            (*tag)["boxType"] = boxType;
            (*tag)["state"] = "assigned";
            updated.push_back(*tag);
        }
        return json(200, updated);
    }
    return noRoute(request);
}

// Credentials are checked before the route, so an unknown path without valid ones is a 401 and not
// a 404.
HttpResponse SideServicesApi::sableway(const HttpRequest &request, const QStringList &rest)
{
    const QString clientName = QString::fromUtf8(request.header("x-sableway-client"));
    const QString apiKey = QString::fromUtf8(request.header("x-sableway-apikey"));
    QString clientLocation;
    const ordered_json clients = m_state.sableway().value("clients", ordered_json::object());
    // Name and key must match within one entry, whose own key is the location. An entry without
    // "apiKey" reads as empty text, and the non-empty test keeps a request without a key from
    // matching it.
    for (auto it = clients.begin(); it != clients.end(); ++it)
        if (q(it.value().value("apiClientName", std::string())) == clientName
            && q(it.value().value("apiKey", std::string())) == apiKey && !apiKey.isEmpty())
            clientLocation = q(it.key());
    if (clientLocation.isEmpty())
        return error(401, "Unknown client or API key", "E_API_KEY");
    // api/v1/shipping/order/{order}/labels/{trackingNumber}
    if (rest.size() == 7 && rest[0] == "api" && rest[1] == "v1" && rest[2] == "shipping" && rest[3] == "order"
        && rest[5] == "labels") {
        if (request.method != "GET")
            return methodNotAllowed(request);
        const auto order = number(rest[4]);
        if (!order)
            return error(400, "Order must be a number", "E_ORDER");
        // Only shipments of the client's own location count. A wrong order, tracking number or
        // location is no error: the answer is 200 with an empty array.
        ordered_json list = ordered_json::array();
        for (const auto &shipment : m_state.shipments())
            if (q(shipment.value("_location", std::string())) == clientLocation && shipment.value("_order", qint64(0)) == *order
                && shipment["trackingNumber"] == s(rest[6]))
                list.push_back(SiteState::wire(shipment));
        return json(200, list);
    }
    return noRoute(request);
}
