/*
 * Holds the simulated site's data as one JSON tree, built from a seed and open to lookup and
 * change through pointers into it. The parsed seed is kept untouched, and a build copies it with
 * its time and address markers resolved, then fills the records out with defaults so that a seed
 * may name only the fields it cares about. Loading must come first, since the lookups and the
 * reset work on what it stored. Keys with a leading underscore live in the tree as private data
 * and are dropped when a value is converted for sending.
 */
#include "site_state.h"

#include "media_files.h"

#include <QFile>
#include <QRegularExpression>

#include <stdexcept>

namespace {

/// The template's keys in its order (the wire order), overridden by the given
/// record; keys the template lacks follow in the record's order.
ordered_json complete(const ordered_json &tmpl, const ordered_json &given)
{
    // Starting from the template fixes the key order, because overwriting an existing key in an
    // ordered_json leaves it in place. The merge is one level deep: a nested object in the record
    // replaces the template's whole, and an explicit null replaces a default too. A null record
    // has nothing to iterate and yields the plain template.
    ordered_json out = tmpl;
    for (auto it = given.begin(); it != given.end(); ++it)
        out[it.key()] = it.value();
    return out;
}

std::string str(const QString &text) { return text.toStdString(); }

} // namespace

// Two site codes can share one side location: "ky2" and "KY" both give "KY". Other codes are only
// upper-cased.
QString SiteState::sideLocation(const QString &site)
{
    const QString upper = site.toUpper();
    return upper == "KY2" ? QStringLiteral("KY") : upper;
}

// Converts to UTC first, so the text ends in "Z" and carries milliseconds, as in
// 2024-05-01T08:00:00.000Z.
std::string SiteState::isoTime(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

// Recurses through objects and arrays and returns a stripped copy, so a private key such as
// "_attributes" disappears at any depth while the stored tree keeps it.
ordered_json SiteState::wire(const ordered_json &value)
{
    if (value.is_object()) {
        ordered_json out = ordered_json::object();
        for (auto it = value.begin(); it != value.end(); ++it)
            if (!it.key().starts_with('_'))
                out[it.key()] = wire(it.value());
        return out;
    }
    if (value.is_array()) {
        ordered_json out = ordered_json::array();
        for (const auto &element : value)
            out.push_back(wire(element));
        return out;
    }
    return value;
}

void SiteState::load(const QString &seedPath, const QString &baseUrl)
{
    QFile file(seedPath);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(str("cannot read seed file " + seedPath + ": " + file.errorString()));
    // With exceptions turned off, malformed JSON comes back as a discarded value, which is not an
    // object and so ends in the same error as a seed without its required keys.
    m_seed = ordered_json::parse(file.readAll().toStdString(), nullptr, false);
    if (!m_seed.is_object() || !m_seed.contains("sites") || !m_seed.contains("identity"))
        throw std::runtime_error(str("seed file " + seedPath + " is not a simulator seed (no sites/identity)"));
    // Must be set before build(), which writes this address into the links it generates.
    m_baseUrl = baseUrl;
    build();
}

// Rebuilds from the stored seed without reading the file again. Relative times are worked out
// afresh, so "{now+1h}" is again an hour ahead.
void SiteState::reset()
{
    build();
}

// Each counter name has its own sequence, starting at 1 and starting over after a rebuild.
qint64 SiteState::nextId(const std::string &counter)
{
    return ++m_counters[counter];
}

// The lookup ignores case and gives nullptr for an unknown code. The pointer leads into m_state,
// so callers can edit the site in place but must look it up again after a reset, which replaces
// the tree.
ordered_json *SiteState::site(const QString &code)
{
    auto &sites = m_state["sites"];
    const std::string key = str(code.toUpper());
    return sites.contains(key) ? &sites[key] : nullptr;
}

// Works like site(), but by side location. A seed without "sideSites" simply finds nothing, as
// contains() is false on the null value that the index creates.
ordered_json *SiteState::sideSite(const QString &location)
{
    auto &sides = m_state["sideSites"];
    const std::string key = str(location.toUpper());
    return sides.contains(key) ? &sides[key] : nullptr;
}

// Resolves markers in string values at any depth; object keys stay as they are. A time marker must
// be the whole string, while "{base}" is replaced anywhere in it.
ordered_json SiteState::substitute(const ordered_json &value) const
{
    static const QRegularExpression relative(QStringLiteral("^\\{now(?:([+-])(\\d+)([smhd]))?\\}$"));
    if (value.is_string()) {
        QString text = QString::fromStdString(value.get<std::string>());
        const auto match = relative.match(text);
        if (match.hasMatch()) {
            // "{now+90m}" gives 90 * 60 = 5400 seconds. A bare "{now}" leaves the groups empty,
            // which makes the offset 0.
            qint64 seconds = match.captured(2).toLongLong();
            const QString unit = match.captured(3);
            seconds *= unit == "m" ? 60 : unit == "h" ? 3600 : unit == "d" ? 86400 : 1;
            if (match.captured(1) == "-")
                seconds = -seconds;
            return isoTime(m_loadedAt.addSecs(seconds));
        }
        text.replace(QStringLiteral("{base}"), m_baseUrl);
        return str(text);
    }
    if (value.is_object()) {
        ordered_json out = ordered_json::object();
        for (auto it = value.begin(); it != value.end(); ++it)
            out[it.key()] = substitute(it.value());
        return out;
    }
    if (value.is_array()) {
        ordered_json out = ordered_json::array();
        for (const auto &element : value)
            out.push_back(substitute(element));
        return out;
    }
    return value;
}

void SiteState::build()
{
    // Taken once and before anything else, so that all relative times and default expiries of this
    // build count from the same instant.
    m_loadedAt = QDateTime::currentDateTimeUtc();
    m_counters.clear();
    m_notes = ordered_json::array();
    // Works on a copy: m_seed keeps its markers for the next rebuild.
    m_state = substitute(m_seed);
    for (auto it = m_state["sites"].begin(); it != m_state["sites"].end(); ++it)
        normalizeSite(it.value(), QString::fromStdString(it.key()));
    for (auto it = m_state["sideSites"].begin(); it != m_state["sideSites"].end(); ++it)
        normalizeSideSite(it.value(), QString::fromStdString(it.key()));
    if (!m_state.contains("shipments"))
        m_state["shipments"] = ordered_json::array();
    const ordered_json shipmentTemplate = {
        {"id", 0}, {"data", ""}, {"tradeDocumentData", nullptr}, {"tradeDocumentSent", false},
        {"format", "ZPL"}, {"trackingNumber", ""}, {"price", 0.0}, {"currencyCode", nullptr},
        {"deliveryDate", nullptr}, {"packageTag", nullptr}, {"weight", 0.0}, {"serviceCode", ""},
        {"shipperType", ""}};
    for (auto &shipment : m_state["shipments"]) {
        shipment = complete(shipmentTemplate, shipment);
        // Runs after the defaults are in, so the label is drawn from a full record. A seed's own
        // label data is kept; it must be a string, since get() throws on a null.
        if (shipment["data"].get<std::string>().empty())
            shipment["data"] = MediaFiles::shippingLabelZpl(shipment).toBase64().toStdString();
    }
}

void SiteState::normalizeSite(ordered_json &site, const QString &code)
{
    const std::string base = str(m_baseUrl);
    const std::string later = isoTime(m_loadedAt.addDays(2));
    // Guarantees that the loops below, and later readers, find arrays even where the seed leaves a
    // list out.
    for (const char *list : {"orderItems", "pressSheets", "positions", "components", "productBoxes",
                             "shipGroups", "bins", "printers", "binAisles"})
        if (!site.contains(list))
            site[list] = ordered_json::array();

    for (auto &item : site["orderItems"]) {
        // Order 1001, number 2 gives "1001-2", used as the default reference and in the preview
        // file names. It is read before the merge because the template itself needs it.
        const std::string key = std::to_string(item.value("order", 0)) + "-" + std::to_string(item.value("number", 0));
        auto preview = [&](const char *side) {
            return ordered_json{{"small", base + "/files/preview/" + key + "-" + side + "-small.png"},
                                {"medium", base + "/files/preview/" + key + "-" + side + ".png"}};
        };
        item = complete({{"order", 0}, {"number", 0}, {"reference_id", key}, {"status", "valid"},
                         {"quantity", 0}, {"quantity_to_box", 0}, {"expires", later},
                         {"product", ordered_json::object()},
                         {"files_previews", {{"front", preview("front")}, {"back", preview("back")}}}},
                        item);
        // The product needs its own merge, since the outer one would take a partial product from
        // the seed as it stands.
        item["product"] = complete({{"name", ""}, {"width", 0.0}, {"height", 0.0}, {"printable", true}, {"enabled", true}},
                                   item["product"]);
        if (!item.contains("_attributes"))
            item["_attributes"] = {{"mailing", false}};
    }
    for (auto &sheet : site["pressSheets"]) {
        const std::string id = std::to_string(sheet.value("id", 0));
        sheet = complete({{"id", 0}, {"quantity", 0}, {"status", "valid"}, {"is_inline_production", false},
                          {"workflow", ordered_json::array()},
                          {"previews", {{"front", base + "/files/preview/sheet-" + id + "-front.png"},
                                        {"back", base + "/files/preview/sheet-" + id + "-back.png"}}},
                          {"original", {{"front", base + "/files/art/" + id + "_front.pdf"}}},
                          {"expires", later}},
                         sheet);
    }
    for (auto &position : site["positions"]) {
        const std::string key = std::to_string(position.value("press_sheet", 0)) + "-" + std::to_string(position.value("position", 0));
        position = complete({{"press_sheet", 0}, {"position", 0}, {"order", nullptr}, {"order_item", nullptr},
                             {"signature", 1}, {"url", base + "/files/art/" + key + ".pdf"}, {"flip", false},
                             {"reprint_count", 0}, {"copy_count", 1}, {"is_valid", true}, {"is_blank", false},
                             {"is_processed", false}, {"is_reprinted", false}, {"auto_qc", false},
                             {"contract", "standard"}, {"produces", "ProductBox"}, {"box_by_multiples", 1},
                             {"back_trim_required", false}, {"quantity_to_box", 0}, {"singleton_slots", 1}},
                            position);
    }
    for (auto &component : site["components"])
        component = complete({{"barcode", ""}, {"order", 0}, {"order_item", 0}, {"quantity", 0}, {"press_sheet", 0},
                              {"press_sheet_item", 0}, {"staging_area", ""}, {"workflow", ordered_json::array()},
                              {"valid", true}},
                             component);
    for (auto &box : site["productBoxes"])
        box = complete({{"barcode", ""}, {"bin", ""}, {"order", 0}, {"order_item", 0}, {"quantity", 0},
                        {"status", "valid"}, {"weight", 1.5}, {"product_box_type", "M"}, {"press_sheet", nullptr},
                        {"shipping_box", ""}, {"press_sheet_items", ordered_json::array()},
                        {"workflow", ordered_json::array()}, {"expires", later}},
                       box);
    for (auto &group : site["shipGroups"])
        group = complete({{"id", ""}, {"bin", ""}, {"order", 0}, {"box_barcode", ""}, {"weight", 0.0},
                          {"weight_units", "lb"}, {"ship_type", "Ground"}, {"contract", "standard"}, {"truck", ""},
                          {"product_box_type", ""}, {"shipping_date", ""}, {"tracking_number", ""},
                          {"workflow", ordered_json::array()}, {"items", ordered_json::array()}, {"expires", later}},
                         group);

    // The rack: generated bins, then the seed's entries laid over them by name.
    ordered_json bins = ordered_json::array();
    // Numbering runs on across the aisles, so ids do not repeat among the generated bins.
    qint64 id = 0;
    for (const auto &aisle : site["binAisles"]) {
        const int count = aisle.value("count", 0);
        for (int i = 1; i <= count; ++i) {
            // Pads to two digits: prefix "A" with count 12 gives A01 to A12.
            const std::string name = aisle.value("prefix", std::string()) + (i < 10 ? "0" : "") + std::to_string(i);
            bins.push_back({{"id", ++id}, {"aisle", aisle.value("aisle", std::string())}, {"name", name},
                            {"preference", i}, {"primary_assignment", ""}, {"ship_group", nullptr},
                            {"order", nullptr}, {"enabled", true}});
        }
    }
    // An entry whose name matches keeps the generated values it doesn't override, the id included.
    // Others are appended with the next id, and a later entry of the same name then lands on that
    // appended bin.
    for (const auto &overlay : site["bins"]) {
        bool found = false;
        for (auto &bin : bins) {
            if (bin["name"] == overlay.value("name", std::string())) {
                bin = complete(bin, overlay);
                found = true;
            }
        }
        if (!found)
            bins.push_back(complete({{"id", ++id}, {"aisle", ""}, {"name", ""}, {"preference", 0},
                                     {"primary_assignment", ""}, {"ship_group", nullptr}, {"order", nullptr},
                                     {"enabled", true}},
                                    overlay));
    }
    // Stored only now because the loop above still reads the seed's entries from this key. The
    // aisles are mere input for the generator and leave the state with the next step.
    site["bins"] = bins;
    site.erase("binAisles");
    for (auto &printer : site["printers"])
        printer = complete({{"name", ""}, {"service_address", base + "/label-printer/" + printer.value("name", std::string())},
                            {"enabled", true}},
                           printer);
    Q_UNUSED(code);
}

void SiteState::normalizeSideSite(ordered_json &side, const QString &location)
{
    for (const char *list : {"machines", "baskets", "boxes", "tables", "tagSheets"})
        if (!side.contains(list))
            side[list] = ordered_json::array();
    for (auto &machine : side["machines"])
        machine = complete({{"id", 0}, {"name", ""}, {"shortName", ""}, {"isEnabled", true}, {"proxyUrl", ""},
                            {"category", ""}, {"defaultTrayName", ""}, {"stackerHeight", 0.0}},
                           machine);
    // Expands a short description into a full grid of tags. "boxTypes" maps a tag id to its box
    // type; tags without an entry are "free".
    for (auto &sheet : side["tagSheets"]) {
        const std::string prefix = sheet.value("tagPrefix", "TG" + std::to_string(sheet.value("id", 0)));
        const ordered_json assigned = sheet.value("boxTypes", ordered_json::object());
        const int rows = sheet.value("rows", 10);
        const int columns = sheet.value("columns", 3);
        ordered_json tags = ordered_json::array();
        // Counts along the rows: with 3 columns, tag 4 falls in row 2, column 1. With zero columns
        // the loop doesn't run, so the divisions below never see a zero.
        for (int i = 1; i <= rows * columns; ++i) {
            const std::string tagId = prefix + (i < 10 ? "0" : "") + std::to_string(i);
            const std::string boxType = assigned.value(tagId, std::string());
            tags.push_back({{"tagId", tagId}, {"boxType", boxType}, {"state", boxType.empty() ? "free" : "assigned"},
                            {"row", (i - 1) / columns + 1}, {"column", (i - 1) % columns + 1}, {"details", ""}});
        }
        // Replaces the sheet instead of merging, so the inputs "tagPrefix" and "boxTypes" and any
        // other seed key not named here are gone afterwards. The right side is complete before the
        // assignment, so it can still read the old sheet.
        sheet = {{"id", sheet.value("id", 0)}, {"status", sheet.value("status", 1)}, {"type", sheet.value("type", "")},
                 {"tags", tags}, {"created", sheet.value("created", isoTime(m_loadedAt))}, {"rows", rows},
                 {"columns", columns}, {"tagsQuantity", rows * columns}};
    }
    Q_UNUSED(location);
}
