/*
 * Answers a site's HTTP requests from one mutable JSON tree per site. handle() finds the site,
 * remembers its code in m_site and picks a handler by the first path segment. The handlers search
 * the site's arrays and work on pointers into them, so an edit is at once the stored state. Boxing
 * from a press sheet and from an order item meet in createBox(), while moves and notes of the
 * different entities share transition() and note(). Site entries leave through SiteState::wire().
 */
#include "quillon_api.h"

#include "api_replies.h"
#include "media_files.h"
#include "site_state.h"
#include "workflow_rules.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

using ApiReplies::error;
using ApiReplies::json;
using ApiReplies::methodNotAllowed;
using ApiReplies::noRoute;
using ApiReplies::q;
using ApiReplies::s;
using ApiReplies::number;

namespace {

// Returns a pointer into the list, so callers edit the stored entry itself; it stays good only
// until the list grows or shrinks. JSON equality is typed: the text "12" does not equal the number
// 12, which is why handlers turn a path segment into a number before they look up a numeric id.
// The first match wins, and null means there is none.
ordered_json *findIn(ordered_json &list, const char *key, const ordered_json &value)
{
    for (auto &entry : list)
        if (entry.contains(key) && entry[key] == value)
            return &entry;
    return nullptr;
}

// An order item is known by the pair of order and number: 1001-2 and 1002-2 are different items.
// Like findIn(), it returns a pointer to the stored entry, or null.
ordered_json *findOrderItem(ordered_json &site, qint64 order, qint64 number)
{
    for (auto &item : site["orderItems"])
        if (item["order"] == order && item["number"] == number)
            return &item;
    return nullptr;
}

// Product boxes and components share one set of barcodes, so a new code has to be free in both
// lists.
bool barcodeTaken(ordered_json &site, const std::string &barcode)
{
    return findIn(site["productBoxes"], "barcode", barcode) || findIn(site["components"], "barcode", barcode);
}

// Null, text and fractions read as 0, so a caller that must tell null from a real 0 has to check
// the type itself.
qint64 intOf(const ordered_json &value)
{
    return value.is_number_integer() ? value.get<qint64>() : 0;
}



/// Integer members of a create/update body must be integers when present.
bool optionalInt(const ordered_json &body, const char *key, qint64 *out, QString *problem)
{
    // An absent or null member leaves *out alone, so the caller's initial value serves as the
    // default. A value written as 5.0 is a float in JSON and is refused.
    if (!body.contains(key) || body[key].is_null())
        return true;
    if (!body[key].is_number_integer()) {
        *problem = QString("\"%1\" must be an integer").arg(key);
        return false;
    }
    *out = body[key].get<qint64>();
    return true;
}

// Works like optionalInt(): absent or null leaves *out as the caller set it. An empty text passes
// too, and the callers start from an empty string, so they treat "" like an absent member.
bool optionalText(const ordered_json &body, const char *key, std::string *out, QString *problem)
{
    if (!body.contains(key) || body[key].is_null())
        return true;
    if (!body[key].is_string()) {
        *problem = QString("\"%1\" must be a text").arg(key);
        return false;
    }
    *out = body[key].get<std::string>();
    return true;
}

// Comparing pairs sorts by order first and by number within it: 1001-2 comes before 1002-1.
void sortByOrderAndNumber(ordered_json &items)
{
    std::stable_sort(items.begin(), items.end(), [](const ordered_json &a, const ordered_json &b) {
        return std::pair(intOf(a["order"]), intOf(a["number"])) < std::pair(intOf(b["order"]), intOf(b["number"]));
    });
}

} // namespace

HttpResponse QuillonApi::handle(const HttpRequest &request, const QString &siteCode, const QStringList &rest)
{
    ordered_json *site = m_state.site(siteCode);
    if (!site)
        return error(404, "Unknown site " + siteCode);
    // Set before a handler runs, because note() and the creation of a shipment stamp their entries
    // with it. A request for an unknown site has returned by now and leaves it unchanged.
    m_site = siteCode.toUpper();
    // value(0) gives an empty text when the path ends at the site, and that falls through to
    // noRoute().
    const QString family = rest.value(0);
    if (family == "press-sheets")
        return pressSheets(request, *site, rest);
    if (family == "order-items")
        return orderItems(request, *site, rest);
    if (family == "orders")
        return orders(request, *site, rest);
    if (family == "components")
        return components(request, *site, rest);
    if (family == "product-boxes")
        return productBoxes(request, *site, rest);
    if (family == "ship-groups")
        return shipGroups(request, *site, rest);
    if (family == "bins")
        return bins(request, *site, rest);
    if (family == "printers" && rest.size() == 1) {
        if (request.method != "GET")
            return methodNotAllowed(request);
        return json(200, SiteState::wire((*site)["printers"]));
    }
    return noRoute(request);
}

// Shared by press sheets, product boxes, components and ship groups. The method, the body's shape
// and the entity's validity are checked before WorkflowRules gets the entity's own workflow array.
// On success the whole entity is the answer, so the client sees its workflow after the move.
HttpResponse QuillonApi::transition(const HttpRequest &request, ordered_json &entity, const QString &what)
{
    if (request.method != "POST")
        return methodNotAllowed(request);
    const auto body = ApiReplies::object(request.body);
    if (!body || !body->contains("transition") || !(*body)["transition"].is_string())
        return error(400, "The body must be {\"transition\": text, \"note\": text}", "E_BODY");
    // Entities mark validity in different ways: a component has a boolean "valid", a product box a
    // text "status". One with neither, such as a ship group made by shipGroups(), counts as valid
    // through the default.
    const bool valid = entity.contains("valid") ? entity["valid"] == true : entity.value("status", "valid") == "valid";
    if (!valid)
        return error(409, what + " is " + q(entity.value("status", std::string("invalid"))) + " and cannot move",
                     "E_STATUS");
    const QString text = q((*body)["transition"].get<std::string>());
    const auto outcome = WorkflowRules::apply(entity["workflow"], text);
    // A 409 from the rules is reported as E_WORKFLOW and any other refusal as E_TRANSITION, so
    // clients can tell the two apart.
    if (outcome.httpStatus != 200)
        return error(outcome.httpStatus, "Cannot apply '" + text + "' to " + what + ": " + outcome.message,
                     outcome.httpStatus == 409 ? "E_WORKFLOW" : "E_TRANSITION");
    return json(200, SiteState::wire(entity));
}

// Does not check that the entity exists; callers look it up first. The id is stored as it stood in
// the path, so a note on a ship group may hold the group's id or its box barcode, whichever the
// client used.
HttpResponse QuillonApi::note(const HttpRequest &request, const QString &kind, const QString &id)
{
    if (request.method != "POST")
        return methodNotAllowed(request);
    const auto body = ApiReplies::object(request.body);
    if (!body || !body->contains("message") || !(*body)["message"].is_string())
        return error(400, "The body must be {\"message\": text}", "E_BODY");
    ordered_json entry = {{"id", m_state.nextId("note")}, {"location", s(m_site)}, {"kind", s(kind)},
                          {"entity", s(id)}, {"message", (*body)["message"]},
                          {"at", SiteState::isoTime(QDateTime::currentDateTimeUtc())}};
    // Notes are kept in one list outside the site's tree, which is why each entry carries its
    // location.
    m_state.notes().push_back(entry);
    return json(201, entry);
}

// Gathers an order's boxes in one bin: a bin the order already has comes first, otherwise the
// first enabled bin with neither order nor ship group is taken. Taking it writes the order into
// the bin, so this must be called only once the box is certain to be made. Returns "" when no bin
// is free, and the box is then stored without one. A bin without an "enabled" member counts as
// enabled.
std::string QuillonApi::binFor(ordered_json &site, qint64 order)
{
    for (const auto &bin : site["bins"])
        if (bin["order"] == order && bin.value("enabled", true))
            return bin["name"].get<std::string>();
    for (auto &bin : site["bins"]) {
        if (bin["order"].is_null() && bin["ship_group"].is_null() && bin.value("enabled", true)) {
            bin["order"] = order;
            return bin["name"].get<std::string>();
        }
    }
    return "";
}

// Makes a box for one order item. pressSheets() passes the sheet's id and the positions to box;
// orders() passes null and an empty array. The refusals come before the bin is claimed and the box
// is stored, so a refused request leaves bins, boxes, positions and the order item as they were.
HttpResponse QuillonApi::createBox(ordered_json &site, const ordered_json &body, ordered_json &orderItem,
                                   const ordered_json &sheetId, const ordered_json &positions)
{
    QString problem;
    std::string barcode, boxType;
    qint64 quantity = 0;
    if (!optionalText(body, "barcode", &barcode, &problem) || !optionalText(body, "box_type", &boxType, &problem)
        || !optionalInt(body, "quantity", &quantity, &problem))
        return error(400, problem, "E_BODY");
    if (quantity < 0)
        return error(400, "\"quantity\" must not be negative", "E_QUANTITY");
    // Without a barcode in the body one is made from the running id: id 12 gives PB90012. The loop
    // goes on to the next id when that text is in use, since a client may have chosen it earlier.
    if (barcode.empty()) {
        do
            barcode = "PB" + std::to_string(90000 + m_state.nextId("productBox"));
        while (barcodeTaken(site, barcode));
    } else if (barcodeTaken(site, barcode)) {
        return error(409, "Product box " + q(barcode) + " already exists", "E_DUPLICATE");
    }

    // Adds up what the named positions still hold; a number that has no position on the sheet adds
    // nothing.
    qint64 available = 0;
    for (const auto &number : positions)
        if (auto *position = [&]() -> ordered_json * {
                for (auto &p : site["positions"])
                    if (p["press_sheet"] == sheetId && p["position"] == number)
                        return &p;
                return nullptr;
            }())
            available += intOf((*position)["quantity_to_box"]);
    const qint64 left = intOf(orderItem["quantity_to_box"]);
    // A quantity of 0, sent or absent, asks for the default. With 500 left on the item and
    // positions holding 200 and 150, min(500, 350) boxes 350; without positions the full 500 are
    // taken. A positive quantity is used as sent and not compared with what is left.
    if (quantity == 0)
        quantity = positions.empty() ? left : std::min(left, available);
    // Reached with 0 or less only through the default above, since a negative quantity was refused
    // earlier and a positive one passes.
    if (quantity <= 0)
        return error(409, "Order item " + QString::number(intOf(orderItem["order"])) + "-"
                              + QString::number(intOf(orderItem["number"])) + " has nothing left to box",
                     "E_NOTHING_TO_BOX");

    const qint64 order = intOf(orderItem["order"]);
    // Nothing is refused from here on, so binFor() may claim a bin while the box is built. The
    // weight grows with the quantity and is rounded to two decimals: 333 pieces give 0.3 + 1.332 =
    // 1.632, stored as 1.63.
    ordered_json box = {{"barcode", barcode}, {"bin", binFor(site, order)}, {"order", order},
                        {"order_item", orderItem["number"]}, {"quantity", quantity}, {"status", "valid"},
                        {"weight", std::round((0.3 + quantity * 0.004) * 100) / 100}, {"product_box_type", boxType},
                        {"press_sheet", sheetId}, {"shipping_box", ""}, {"press_sheet_items", positions},
                        {"workflow", {"done:boxing", "is ready for:binning", "needs:ship label"}},
                        {"expires", orderItem["expires"]}};
    site["productBoxes"].push_back(box);
    // Floored at 0, because a quantity sent by the client can be larger than what was left.
    orderItem["quantity_to_box"] = std::max<qint64>(0, left - quantity);
    // Marks the boxed positions, which is what pressSheets() reads afterwards to see whether the
    // sheet is finished. With an empty positions array nothing matches and no position changes.
    for (auto &position : site["positions"])
        if (position["press_sheet"] == sheetId && std::find(positions.begin(), positions.end(), position["position"]) != positions.end())
            position["is_processed"] = true;
    return json(201, SiteState::wire(box));
}

// Paths are press-sheets/<id>, optionally followed by an action. The sheet is looked up before the
// action is read, so an unknown sheet answers 404 whatever follows it. There is no route that
// lists the sheets.
HttpResponse QuillonApi::pressSheets(const HttpRequest &request, ordered_json &site, const QStringList &rest)
{
    if (rest.size() < 2)
        return noRoute(request);
    const auto id = number(rest[1]);
    // A segment that is not a number ends in the same 404 as an id that does not exist.
    ordered_json *sheet = id ? findIn(site["pressSheets"], "id", *id) : nullptr;
    if (!sheet)
        return error(404, "Press sheet " + rest[1] + " not found");
    const QString what = "press sheet " + rest[1];
    // Builds a fresh, sorted copy on each call. Edits must therefore go to site["positions"], and
    // a call made after createBox() sees the flags that it set.
    auto positionsOf = [&] {
        ordered_json list = ordered_json::array();
        for (const auto &position : site["positions"])
            if (position["press_sheet"] == *id)
                list.push_back(position);
        std::stable_sort(list.begin(), list.end(), [](const ordered_json &a, const ordered_json &b) {
            return intOf(a["position"]) < intOf(b["position"]);
        });
        return list;
    };

    if (rest.size() == 2) {
        if (request.method != "GET")
            return methodNotAllowed(request);
        return json(200, SiteState::wire(*sheet));
    }
    const QString action = rest[2];
    if (action == "transition" && rest.size() == 3)
        return transition(request, *sheet, what);
    if (action == "notes" && rest.size() == 3) {
        return note(request, "press-sheet", rest[1]);
    }
    if (action == "positions" && rest.size() == 3) {
        if (request.method != "GET")
            return methodNotAllowed(request);
        return json(200, SiteState::wire(positionsOf()));
    }
    if (action == "order-items" && rest.size() == 3) {
        if (request.method != "GET")
            return methodNotAllowed(request);
        ordered_json items = ordered_json::array();
        // Walks the positions in order and lists an item once, where it first appears: positions
        // of items A, A, B, A give A, B. Positions without an integer order belong to no item and
        // are skipped.
        for (const auto &position : positionsOf()) {
            if (!position["order"].is_number_integer())
                continue;
            ordered_json *item = findOrderItem(site, intOf(position["order"]), intOf(position["order_item"]));
            if (item && std::find(items.begin(), items.end(), *item) == items.end())
                items.push_back(*item);
        }
        return json(200, SiteState::wire(items));
    }
    if (action == "create-product-box" && rest.size() == 3) {
        if (request.method != "POST")
            return methodNotAllowed(request);
        if ((*sheet)["status"] != "valid")
            return error(409, what + " is " + q((*sheet)["status"].get<std::string>()), "E_STATUS");
        const auto body = ApiReplies::object(request.body);
        if (!body || !body->contains("positions") || !(*body)["positions"].is_array() || (*body)["positions"].empty())
            return error(400, "The body needs \"positions\": a non-empty array of position numbers", "E_BODY");
        const ordered_json &wanted = (*body)["positions"];
        // The first position fixes the order item, and the others must name the same one, because
        // a box is booked against a single item. The whole list is checked before createBox()
        // runs, so one wrong position refuses the request without marking the others.
        ordered_json *first = nullptr;
        for (const auto &number : wanted) {
            if (!number.is_number_integer())
                return error(400, "Positions are integers", "E_BODY");
            ordered_json *position = nullptr;
            for (auto &p : site["positions"])
                if (p["press_sheet"] == *id && p["position"] == number)
                    position = &p;
            if (!position)
                return error(400, what + " has no position " + q(number.dump()), "E_POSITION");
            if ((*position)["is_blank"] == true)
                return error(400, "Position " + q(number.dump()) + " of " + what + " is blank", "E_POSITION");
            if (!first)
                first = position;
            else if ((*position)["order"] != (*first)["order"] || (*position)["order_item"] != (*first)["order_item"])
                return error(400, "Positions of one box must belong to one order item", "E_POSITION");
        }
        // The first position stands for all of them here, since the loop above has made sure they
        // share order and item.
        ordered_json *item = findOrderItem(site, intOf((*first)["order"]), intOf((*first)["order_item"]));
        if (!item)
            return error(400, "Position " + q((*first)["position"].dump()) + " has no order item", "E_POSITION");
        HttpResponse created = createBox(site, *body, *item, *id, wanted);
        if (created.status == 201) {
            // The sheet's boxing is finished once no position waits for a box any more.
            bool allBoxed = true;
            // Has to run after createBox(), which has just marked this box's positions as
            // processed. Blank and reprinted positions need no box and do not hold the sheet back.
            for (const auto &position : positionsOf())
                if (position["is_blank"] != true && position["is_processed"] != true && position["is_reprinted"] != true)
                    allBoxed = false;
            const QString boxing = WorkflowRules::statusOf((*sheet)["workflow"], "boxing");
            // Boxing is moved to done from these two states only; a step in another state keeps
            // it.
            if (allBoxed && (boxing == "is ready for" || boxing == "in progress"))
                WorkflowRules::setStatus((*sheet)["workflow"], "boxing", "done");
        }
        return created;
    }
    // Path: press-sheets/<id>/position/<number>/create-components. One call turns one position
    // into one component and marks the position as processed, so a second call is answered with
    // 409.
    if (action == "position" && rest.size() == 5 && rest[4] == "create-components") {
        if (request.method != "POST")
            return methodNotAllowed(request);
        const auto positionNumber = number(rest[3]);
        ordered_json *position = nullptr;
        for (auto &p : site["positions"])
            if (positionNumber && p["press_sheet"] == *id && p["position"] == *positionNumber)
                position = &p;
        if (!position)
            return error(404, what + " has no position " + rest[3]);
        if ((*position)["is_blank"] == true || !(*position)["order"].is_number_integer())
            return error(400, "Position " + rest[3] + " of " + what + " is blank", "E_POSITION");
        if ((*position)["is_processed"] == true)
            return error(409, "Position " + rest[3] + " of " + what + " is already boxed", "E_DUPLICATE");
        ordered_json *item = findOrderItem(site, intOf((*position)["order"]), intOf((*position)["order_item"]));
        // Takes the smaller of what the item still needs and what the position holds: 120 left on
        // the item and 200 on the position make a component of 120 and bring the item to 0. If the
        // order item is not found, the position's own count is used.
        const qint64 quantity = item ? std::min(intOf((*item)["quantity_to_box"]), intOf((*position)["quantity_to_box"]))
                                     : intOf((*position)["quantity_to_box"]);
        // Sheet 412, position 3 gives C412-3. If that is taken, a running id is appended until the
        // code is free: id 17 gives C412-317.
        std::string barcode = "C" + rest[1].toStdString() + "-" + rest[3].toStdString();
        while (barcodeTaken(site, barcode))
            barcode = "C" + rest[1].toStdString() + "-" + rest[3].toStdString() + std::to_string(m_state.nextId("component"));
        ordered_json component = {{"barcode", barcode}, {"order", (*position)["order"]},
                                  {"order_item", (*position)["order_item"]}, {"quantity", quantity},
                                  {"press_sheet", *id}, {"press_sheet_item", *positionNumber},
                                  {"staging_area", "Rack S1"},
                                  {"workflow", {"done:component boxing", "is ready for:staging"}}, {"valid", true}};
        site["components"].push_back(component);
        (*position)["is_processed"] = true;
        if (item)
            (*item)["quantity_to_box"] = std::max<qint64>(0, intOf((*item)["quantity_to_box"]) - quantity);
        // The answer is an array holding the one component made.
        return json(201, ordered_json::array({SiteState::wire(component)}));
    }
    return noRoute(request);
}

// Read-only, with two forms: order-items/get-by-orders-ids returns the items of the orders named
// in the query, and plain order-items returns a filtered list in pages.
HttpResponse QuillonApi::orderItems(const HttpRequest &request, ordered_json &site, const QStringList &rest)
{
    if (request.method != "GET")
        return methodNotAllowed(request);
    if (rest.size() == 2 && rest[1] == "get-by-orders-ids") {
        // One value that is not a number refuses the whole request, while an order without items
        // is simply missing from the answer. No orderId[] at all gives an empty list. The result
        // is sorted by order and item number, not by the order of the query.
        QList<qint64> ids;
        for (const QString &value : request.queryValues("orderId[]")) {
            const auto id = number(value);
            if (!id)
                return error(400, "orderId[] must be order numbers, got '" + value + "'", "E_QUERY");
            ids << *id;
        }
        ordered_json items = ordered_json::array();
        for (const auto &item : site["orderItems"])
            if (ids.contains(intOf(item["order"])))
                items.push_back(item);
        sortByOrderAndNumber(items);
        return json(200, SiteState::wire(items));
    }
    if (rest.size() != 1)
        return noRoute(request);
    // The defaults give the first 100 matches. minToBox starts at -1, which means no filter,
    // because 0 is a value a client may send.
    qint64 perPage = 100, page = 1, minToBox = -1;
    if (request.hasQuery("per_page")) {
        const auto value = number(request.queryValue("per_page"));
        if (!value || *value == 0)
            return error(400, "per_page must be a positive number", "E_QUERY");
        // Larger values are cut without an error: per_page=1000 works as 500, so page 2 then
        // starts at the 501st match.
        perPage = std::min<qint64>(*value, 500);
    }
    if (request.hasQuery("page")) {
        const auto value = number(request.queryValue("page"));
        if (!value || *value == 0)
            return error(400, "page must be a positive number", "E_QUERY");
        page = *value;
    }
    if (request.hasQuery("min-quantity-to-box")) {
        const auto value = number(request.queryValue("min-quantity-to-box"));
        if (!value)
            return error(400, "min-quantity-to-box must be a number", "E_QUERY");
        minToBox = *value;
    }
    // A key that is not in the query lets the item pass. Otherwise only the exact text "true"
    // means true, so printable=1 selects the items that are not printable.
    auto flag = [&](const QString &key, bool actual) {
        if (!request.hasQuery(key))
            return true;
        return (request.queryValue(key) == "true") == actual;
    };
    ordered_json matches = ordered_json::array();
    for (const auto &item : site["orderItems"]) {
        // A product without "printable" counts as printable, while an item without a mailing
        // attribute, in the next check, counts as not mailing.
        if (!flag("printable", item["product"].value("printable", true)))
            continue;
        if (!flag("attributes.mailing", item.value("_attributes", ordered_json::object()).value("mailing", false)))
            continue;
        if (minToBox >= 0 && intOf(item["quantity_to_box"]) < minToBox)
            continue;
        const std::string status = item.value("status", std::string());
        // "status" and "item-status" filter on the same member; when both are sent, an item must
        // match both.
        if (request.hasQuery("status") && s(request.queryValue("status")) != status)
            continue;
        if (request.hasQuery("item-status") && s(request.queryValue("item-status")) != status)
            continue;
        // Compared as text, so order=01001 does not find order 1001, and a value that is no number
        // matches nothing instead of giving an error.
        if (request.hasQuery("order") && s(request.queryValue("order")) != std::to_string(intOf(item["order"])))
            continue;
        matches.push_back(item);
    }
    ordered_json pageItems = ordered_json::array();
    // Pages count from 1 and are cut after filtering: page 3 of 100 covers indexes 200 to 299. A
    // page past the end is an empty array, not an error.
    for (qint64 i = (page - 1) * perPage; i < qint64(matches.size()) && i < page * perPage; ++i)
        pageItems.push_back(matches[i]);
    return json(200, SiteState::wire(pageItems));
}

// Paths are orders/<order>/items/<number>, with an optional create-product-box at the end. An
// order has no route of its own here.
HttpResponse QuillonApi::orders(const HttpRequest &request, ordered_json &site, const QStringList &rest)
{
    if (rest.size() < 4 || rest[2] != "items")
        return noRoute(request);
    const auto order = number(rest[1]);
    const auto itemNumber = number(rest[3]);
    // If either segment is not a number, the lookup is skipped and the answer is the same 404 as
    // for an unknown item.
    ordered_json *item = order && itemNumber ? findOrderItem(site, *order, *itemNumber) : nullptr;
    if (!item)
        return error(404, "Order item " + rest[3] + " of order " + rest[1] + " not found");
    if (rest.size() == 4) {
        if (request.method != "GET")
            return methodNotAllowed(request);
        return json(200, SiteState::wire(*item));
    }
    if (rest.size() == 5 && rest[4] == "create-product-box") {
        if (request.method != "POST")
            return methodNotAllowed(request);
        const auto body = ApiReplies::object(request.body);
        if (!body)
            return error(400, "The body must be a JSON object", "E_BODY");
        if ((*item)["status"] != "valid")
            return error(409, "Order item " + rest[1] + "-" + rest[3] + " is " + q((*item)["status"].get<std::string>()),
                         "E_STATUS");
        // Null and the empty array say that the box comes from no press sheet: without a quantity
        // in the body it takes the item's whole remainder, and no position is marked.
        return createBox(site, *body, *item, nullptr, ordered_json::array());
    }
    return noRoute(request);
}

// Lists components or serves one by its barcode. Components are made under press sheets, not here;
// this route reads them, moves them and takes notes.
HttpResponse QuillonApi::components(const HttpRequest &request, ordered_json &site, const QStringList &rest)
{
    if (rest.size() == 1) {
        if (request.method != "GET")
            return methodNotAllowed(request);
        ordered_json list = ordered_json::array();
        for (const auto &component : site["components"]) {
            // Query values are compared as text with the stored number, so one that is not a
            // number gives an empty list rather than an error. Both filters must match when both
            // are sent.
            if (request.hasQuery("press_sheet")
                && s(request.queryValue("press_sheet")) != std::to_string(intOf(component["press_sheet"])))
                continue;
            if (request.hasQuery("order") && s(request.queryValue("order")) != std::to_string(intOf(component["order"])))
                continue;
            list.push_back(component);
        }
        return json(200, SiteState::wire(list));
    }
    ordered_json *component = findIn(site["components"], "barcode", s(rest[1]));
    if (!component)
        return error(404, "Component " + rest[1] + " not found");
    if (rest.size() == 2) {
        if (request.method != "GET")
            return methodNotAllowed(request);
        return json(200, SiteState::wire(*component));
    }
    if (rest.size() == 3 && rest[2] == "transition")
        return transition(request, *component, "component " + rest[1]);
    if (rest.size() == 3 && rest[2] == "notes")
        return note(request, "component", rest[1]);
    return noRoute(request);
}

// Lists boxes, and reads, changes, moves or annotates one box found by its barcode. A change of
// barcode or of the binning step is carried over to the ship group lines, which refer to a box by
// its barcode and hold a status of their own.
HttpResponse QuillonApi::productBoxes(const HttpRequest &request, ordered_json &site, const QStringList &rest)
{
    if (rest.size() == 1) {
        if (request.method != "GET")
            return methodNotAllowed(request);
        const QString prefix = request.queryValue("barcode-starts-with");
        ordered_json list = ordered_json::array();
        for (const auto &box : site["productBoxes"]) {
            // An empty prefix that was sent matches nothing. Without this check it would match
            // every box, since every text starts with the empty one.
            if (request.hasQuery("barcode-starts-with") && (prefix.isEmpty() || !q(box["barcode"].get<std::string>()).startsWith(prefix)))
                continue;
            // A box made straight from an order item has a null press sheet. The type is checked
            // first, because intOf() would read null as 0 and press_sheet=0 would then find such
            // boxes.
            if (request.hasQuery("press_sheet")
                && (!box["press_sheet"].is_number_integer()
                    || s(request.queryValue("press_sheet")) != std::to_string(intOf(box["press_sheet"]))))
                continue;
            if (request.hasQuery("order") && s(request.queryValue("order")) != std::to_string(intOf(box["order"])))
                continue;
            list.push_back(box);
        }
        return json(200, SiteState::wire(list));
    }
    ordered_json *box = findIn(site["productBoxes"], "barcode", s(rest[1]));
    if (!box)
        return error(404, "Product box " + rest[1] + " not found");
    const QString what = "product box " + rest[1];
    if (rest.size() == 2 && request.method == "GET")
        return json(200, SiteState::wire(*box));
    if (rest.size() == 2 && request.method == "PATCH") {
        const auto body = ApiReplies::object(request.body);
        if (!body)
            return error(400, "The body must be a JSON object", "E_BODY");
        QString problem;
        std::string boxType, newBarcode;
        qint64 quantity = 0;
        if (!optionalText(*body, "product_box_type", &boxType, &problem) || !optionalText(*body, "barcode", &newBarcode, &problem)
            || !optionalInt(*body, "quantity", &quantity, &problem))
            return error(400, problem, "E_BODY");
        // contains() tells a quantity that was sent from one left out, as both can leave the
        // variable at 0. A quantity of 0 or null is therefore refused, while a body without the
        // member keeps the stored quantity.
        if (body->contains("quantity") && quantity <= 0)
            return error(400, "\"quantity\" must be greater than 0", "E_QUANTITY");
        if ((*box)["status"] != "valid")
            return error(409, what + " is " + q((*box)["status"].get<std::string>()), "E_STATUS");
        const std::string oldBarcode = (*box)["barcode"];
        // Sending the box's present barcode is no conflict and changes nothing.
        if (!newBarcode.empty() && newBarcode != oldBarcode && barcodeTaken(site, newBarcode))
            return error(409, "Product box " + q(newBarcode) + " already exists", "E_DUPLICATE");
        if (!boxType.empty())
            (*box)["product_box_type"] = boxType;
        if (quantity > 0)
            (*box)["quantity"] = quantity;
        // Ship group lines find their box by barcode, so they have to be renamed together with it,
        // or the box would drop out of its group. oldBarcode is a copy taken earlier, because the
        // box already holds the new code when the lines are searched.
        if (!newBarcode.empty() && newBarcode != oldBarcode) {
            (*box)["barcode"] = newBarcode;
            for (auto &group : site["shipGroups"])
                for (auto &item : group["items"])
                    if (item["reference_id"] == oldBarcode)
                        item["reference_id"] = newBarcode;
        }
        return json(200, SiteState::wire(*box));
    }
    if (rest.size() == 2)
        return methodNotAllowed(request);
    if (rest.size() == 3 && rest[2] == "transition") {
        HttpResponse answer = transition(request, *box, what);
        // The lines follow an accepted move only. transition() has changed the box by now, so the
        // binning state read below is the new one.
        if (answer.status == 200) {
            // The ship group's line follows its box in and out of the bin.
            const QString binning = WorkflowRules::statusOf((*box)["workflow"], "binning");
            for (auto &group : site["shipGroups"])
                for (auto &item : group["items"])
                    if (item["reference_id"] == (*box)["barcode"]) {
                        // Binning in progress puts the line "in bin" and binning done puts it "in
                        // box"; with another binning state the line keeps its status.
                        if (binning == "in progress")
                            item["status"] = "in bin";
                        else if (binning == "done")
                            item["status"] = "in box";
                    }
        }
        return answer;
    }
    if (rest.size() == 3 && rest[2] == "notes")
        return note(request, "product-box", rest[1]);
    return noRoute(request);
}

// Ship groups answer to their id or to their box barcode. The id is tried first, so it wins if the
// same text is another group's box barcode. An empty code returns null at once, so it cannot match
// a group whose box barcode is empty.
ordered_json *QuillonApi::shipGroupByCode(ordered_json &site, const QString &code)
{
    if (code.isEmpty())
        return nullptr;
    if (ordered_json *group = findIn(site["shipGroups"], "id", s(code)))
        return group;
    return findIn(site["shipGroups"], "box_barcode", s(code));
}

// Moves the box rather than copying it: its lines are first removed from the site's groups, the
// target included, and one new line is then appended, so a box stands in one group at most. The
// product name is copied from the order item, or left empty when there is none. The group's weight
// is left to the caller.
void QuillonApi::addBoxToGroup(ordered_json &site, ordered_json &group, ordered_json &box)
{
    const ordered_json barcode = box["barcode"];
    for (auto &other : site["shipGroups"]) {
        auto &items = other["items"];
        for (auto it = items.begin(); it != items.end();) {
            // erase() returns the next element, so the iterator moves on only when nothing was
            // removed.
            if ((*it)["reference_id"] == barcode)
                it = items.erase(it);
            else
                ++it;
        }
    }
    ordered_json *item = findOrderItem(site, intOf(box["order"]), intOf(box["order_item"]));
    group["items"].push_back({{"reference_id", barcode}, {"status", "in box"},
                              {"product", item ? (*item)["product"]["name"] : ordered_json("")},
                              {"quantity", box["quantity"]}});
    box["shipping_box"] = group["box_barcode"];
}

HttpResponse QuillonApi::shipGroups(const HttpRequest &request, ordered_json &site, const QStringList &rest)
{
    // Turns the barcodes of a body into pointers to stored boxes and makes sure they share one
    // order. *order is both input and output: 0 means that the first box decides, which creation
    // uses, while an update passes the group's order so that the first box is already checked
    // against it. After a box of order 1001, one of 1002 is answered with 409. An empty optional
    // means success. The pointers hold while site["productBoxes"] does not grow.
    auto boxesOf = [&](const ordered_json &list, std::vector<ordered_json *> *out, qint64 *order) -> std::optional<HttpResponse> {
        for (const auto &entry : list) {
            if (!entry.is_object() || !entry.contains("barcode") || !entry["barcode"].is_string())
                return error(400, "\"product_boxes\" holds objects {\"barcode\": text}", "E_BODY");
            ordered_json *box = findIn(site["productBoxes"], "barcode", entry["barcode"]);
            if (!box)
                return error(404, "Product box " + q(entry["barcode"].get<std::string>()) + " not found");
            if (*order && intOf((*box)["order"]) != *order)
                return error(409, "Product box " + q(entry["barcode"].get<std::string>()) + " belongs to order "
                                      + QString::number(intOf((*box)["order"])) + ", not " + QString::number(*order),
                             "E_ORDER");
            *order = intOf((*box)["order"]);
            out->push_back(box);
        }
        return std::nullopt;
    };

    if (rest.size() == 1) {
        if (request.method != "GET")
            return methodNotAllowed(request);
        QStringList workflowSteps;
        // The filter is a comma-separated list of whole steps such as "is ready for:ship label"; a
        // group passes when one of its steps equals one of them. SkipEmptyParts turns "workflow="
        // into an empty list, which filters nothing.
        if (request.hasQuery("workflow"))
            workflowSteps = request.queryValue("workflow").split(',', Qt::SkipEmptyParts);
        ordered_json list = ordered_json::array();
        for (const auto &group : site["shipGroups"]) {
            if (request.hasQuery("order") && s(request.queryValue("order")) != std::to_string(intOf(group["order"])))
                continue;
            if (!workflowSteps.isEmpty()) {
                bool any = false;
                for (const auto &step : group["workflow"])
                    any = any || workflowSteps.contains(q(step.get<std::string>()));
                if (!any)
                    continue;
            }
            list.push_back(group);
        }
        // Groups with a date come first, earliest on top, and those without one go to the end in
        // their stored order. Dates are compared as text, which follows time as long as they share
        // one ISO format.
        if (request.queryValue("sort") == "shipping-date")
            std::stable_sort(list.begin(), list.end(), [](const ordered_json &a, const ordered_json &b) {
                const std::string da = a.value("shipping_date", std::string()), db = b.value("shipping_date", std::string());
                return !da.empty() && (db.empty() || da < db);
            });
        qint64 perPage = 100;
        if (request.hasQuery("per_page")) {
            const auto value = number(request.queryValue("per_page"));
            if (!value || *value == 0)
                return error(400, "per_page must be a positive number", "E_QUERY");
            // Taken as sent: the limit of 500 that order items and bins apply does not exist here.
            perPage = *value;
        }
        qint64 page = 1;
        if (request.hasQuery("page")) {
            const auto value = number(request.queryValue("page"));
            if (!value || *value == 0)
                return error(400, "page must be a positive number", "E_QUERY");
            page = *value;
        }
        ordered_json shown = ordered_json::array();
        for (qint64 i = (page - 1) * perPage; i < qint64(list.size()) && i < page * perPage; ++i)
            shown.push_back(list[size_t(i)]);
        return json(200, SiteState::wire(shown));
    }
    // Has to come before the lookup below, which would take "create" for the code of a group.
    if (rest.size() == 2 && rest[1] == "create") {
        if (request.method != "POST")
            return methodNotAllowed(request);
        const auto body = ApiReplies::object(request.body);
        if (!body)
            return error(400, "The body must be a JSON object", "E_BODY");
        QString problem;
        std::string boxBarcode, boxType;
        if (!optionalText(*body, "box_barcode", &boxBarcode, &problem) || !optionalText(*body, "product_box_type", &boxType, &problem))
            return error(400, problem, "E_BODY");
        if (!body->contains("product_boxes") || !(*body)["product_boxes"].is_array() || (*body)["product_boxes"].empty())
            return error(400, "A ship group needs \"product_boxes\"", "E_BODY");
        // The ship box code must also differ from existing group ids, since a code in a path is
        // matched against both.
        if (!boxBarcode.empty() && shipGroupByCode(site, q(boxBarcode)))
            return error(409, "Ship box " + q(boxBarcode) + " is already used by a ship group", "E_DUPLICATE");
        qint64 order = 0;
        std::vector<ordered_json *> found;
        if (auto failure = boxesOf((*body)["product_boxes"], &found, &order))
            return *failure;
        // The new group continues where the boxes' old group stood.
        ordered_json workflow = {"done:binning", "done:ship boxing", "is ready for:ship label"};
        // The first box decides: its present group's workflow is copied, and a box in no group
        // keeps the default. This has to happen before addBoxToGroup(), which removes the box's
        // line from the old group.
        for (const auto &group : site["shipGroups"])
            for (const auto &item : group["items"])
                if (item["reference_id"] == (*found.front())["barcode"])
                    workflow = group["workflow"];
        // The copied steps may say that the old group's label is done, but the new group gets its
        // own tracking number and label, so that step goes back to ready.
        if (WorkflowRules::statusOf(workflow, "ship label") == "done")
            WorkflowRules::setStatus(workflow, "ship label", "is ready for");
        // One running number ties the new entries together: 5 gives group SG39005, ship box
        // SB39005 unless the body names one, tracking number 1ZSIMN70000000000005 and shipment
        // 88505.
        const qint64 n = m_state.nextId("shipGroup");
        const std::string id = "SG" + std::to_string(39000 + n);
        const std::string tracking = "1ZSIMN" + std::to_string(70000000000000LL + n);
        ordered_json group = {{"id", id}, {"bin", ""}, {"order", order},
                              {"box_barcode", boxBarcode.empty() ? "SB" + std::to_string(39000 + n) : boxBarcode},
                              {"weight", 0.0}, {"weight_units", "lb"}, {"ship_type", "Ground"}, {"contract", "standard"},
                              {"truck", ""}, {"product_box_type", boxType},
                              {"shipping_date", SiteState::isoTime(QDateTime::currentDateTimeUtc())},
                              {"tracking_number", tracking}, {"workflow", workflow}, {"items", ordered_json::array()},
                              {"expires", (*found.front())["expires"]}};
        site["shipGroups"].push_back(group);
        // push_back() stored a copy, so boxes and weight must go to this reference; changes to the
        // local group would be lost. addBoxToGroup() edits lines inside the groups but adds no
        // group, so the reference stays good.
        ordered_json &stored = site["shipGroups"].back();
        double weight = 0;
        for (ordered_json *box : found) {
            addBoxToGroup(site, stored, *box);
            weight += (*box)["weight"].get<double>();
        }
        // Rounded to two decimals after adding up: boxes of 1.63 and 0.82 give 2.45 without the
        // tail a floating-point sum can leave.
        stored["weight"] = std::round(weight * 100) / 100;
        // Built after the total is stored, because it copies the group's weight. "data" starts
        // empty and is filled from the finished shipment on the next step, as the label is drawn
        // from the shipment's own members. Shipments share one list outside the site's tree, so
        // the entry names its location and order.
        ordered_json shipment = {{"_location", s(m_site)}, {"_order", order}, {"id", 88500 + n}, {"data", ""},
                                 {"tradeDocumentData", nullptr}, {"tradeDocumentSent", false}, {"format", "ZPL"},
                                 {"trackingNumber", tracking}, {"price", 9.95}, {"currencyCode", "USD"},
                                 {"deliveryDate", nullptr}, {"packageTag", nullptr}, {"weight", stored["weight"]},
                                 {"serviceCode", "03"}, {"shipperType", "UPS"}};
        shipment["data"] = MediaFiles::shippingLabelZpl(shipment).toBase64().toStdString();
        m_state.shipments().push_back(shipment);
        return json(200, SiteState::wire(stored));
    }
    ordered_json *group = shipGroupByCode(site, rest[1]);
    if (!group)
        return error(404, "Ship group " + rest[1] + " not found");
    const QString what = "ship group " + rest[1];
    if (rest.size() == 2) {
        if (request.method != "GET")
            return methodNotAllowed(request);
        return json(200, SiteState::wire(*group));
    }
    if (rest.size() == 3 && rest[2] == "transition")
        return transition(request, *group, what);
    if (rest.size() == 3 && rest[2] == "notes")
        return note(request, "ship-group", rest[1]);
    if (rest.size() == 4 && rest[2] == "labels" && rest[3] == "packing-list") {
        if (request.method != "GET")
            return methodNotAllowed(request);
        // The packing list is drawn from the group as it stands now, so it follows later changes
        // to the lines; it is sent as Base64 text.
        return json(200, {{"label", MediaFiles::packingListZpl(*group).toBase64().toStdString()}});
    }
    // Checks come first and changes second: a bad weight, a box of another order or a code in use
    // refuses the request before anything in the group has changed.
    if (rest.size() == 3 && rest[2] == "update") {
        if (request.method != "PATCH")
            return methodNotAllowed(request);
        const auto body = ApiReplies::object(request.body);
        if (!body)
            return error(400, "The body must be a JSON object", "E_BODY");
        QString problem;
        std::string boxBarcode, boxType, tracking;
        if (!optionalText(*body, "box_barcode", &boxBarcode, &problem) || !optionalText(*body, "product_box_type", &boxType, &problem)
            || !optionalText(*body, "tracking_number", &tracking, &problem))
            return error(400, problem, "E_BODY");
        // Unlike the optional texts, a weight that is present must be a number, so null is refused
        // here.
        if (body->contains("weight") && (!(*body)["weight"].is_number() || (*body)["weight"].get<double>() <= 0))
            return error(400, "\"weight\" must be a number greater than 0", "E_BODY");
        std::vector<ordered_json *> added;
        if (body->contains("product_boxes")) {
            if (!(*body)["product_boxes"].is_array())
                return error(400, "\"product_boxes\" must be an array", "E_BODY");
            qint64 order = intOf((*group)["order"]);
            if (auto failure = boxesOf((*body)["product_boxes"], &added, &order))
                return *failure;
            // As the real server does: a box already in the group is no add, and a repeated add is
            // refused rather than taken twice.
            for (const ordered_json *box : added)
                for (const auto &item : (*group)["items"])
                    if (item["reference_id"] == (*box)["barcode"])
                        return error(409, "Product box " + q((*box)["barcode"].get<std::string>()) + " is already in "
                                              + what, "E_DUPLICATE");
        }
        // The group's present box barcode may be sent again without being taken for a duplicate.
        if (!boxBarcode.empty() && boxBarcode != (*group)["box_barcode"] && shipGroupByCode(site, q(boxBarcode)))
            return error(409, "Ship box " + q(boxBarcode) + " is already used by a ship group", "E_DUPLICATE");
        if (!boxBarcode.empty() && boxBarcode != (*group)["box_barcode"]) {
            // Copied before the group is renamed, because product boxes name their ship box by
            // this code and are searched for the old one.
            const ordered_json old = (*group)["box_barcode"];
            for (auto &box : site["productBoxes"])
                if (box["shipping_box"] == old)
                    box["shipping_box"] = boxBarcode;
            (*group)["box_barcode"] = boxBarcode;
        }
        if (!boxType.empty())
            (*group)["product_box_type"] = boxType;
        if (body->contains("weight"))
            (*group)["weight"] = (*body)["weight"].get<double>();
        if (!tracking.empty())
            (*group)["tracking_number"] = tracking;
        // Runs after the rename, since addBoxToGroup() writes the group's present box barcode into
        // the box.
        for (ordered_json *box : added)
            addBoxToGroup(site, *group, *box);
        return json(200, SiteState::wire(*group));
    }
    return noRoute(request);
}

// Bins are only read here; an order is written into a bin by binFor() when a box is made.
HttpResponse QuillonApi::bins(const HttpRequest &request, ordered_json &site, const QStringList &rest)
{
    if (request.method != "GET")
        return methodNotAllowed(request);
    if (rest.size() == 1) {
        qint64 perPage = 100, page = 1;
        if (request.hasQuery("per_page")) {
            const auto value = number(request.queryValue("per_page"));
            if (!value || *value == 0)
                return error(400, "per_page must be a positive number", "E_QUERY");
            perPage = std::min<qint64>(*value, 500);
        }
        if (request.hasQuery("page")) {
            const auto value = number(request.queryValue("page"));
            if (!value || *value == 0)
                return error(400, "page must be a positive number", "E_QUERY");
            page = *value;
        }
        ordered_json matches = ordered_json::array();
        // The aisle filter runs before the pages are cut, so page numbers count matching bins. An
        // aisle that does not exist gives an empty list.
        for (const auto &bin : site["bins"])
            if (!request.hasQuery("aisle") || s(request.queryValue("aisle")) == bin["aisle"].get<std::string>())
                matches.push_back(bin);
        ordered_json list = ordered_json::array();
        for (qint64 i = (page - 1) * perPage; i < qint64(matches.size()) && i < page * perPage; ++i)
            list.push_back(matches[i]);
        return json(200, SiteState::wire(list));
    }
    if (rest.size() != 2)
        return noRoute(request);
    // The name is tried as text first and the numeric id second, so a bin named "12" is found
    // before the bin with id 12.
    ordered_json *bin = findIn(site["bins"], "name", s(rest[1]));
    if (!bin)
        if (const auto id = number(rest[1]))
            bin = findIn(site["bins"], "id", *id);
    if (!bin)
        return error(404, "Bin " + rest[1] + " not found");
    return json(200, SiteState::wire(*bin));
}
