#include "wire_variety.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <map>
#include <vector>

namespace {

/// The keys one kind of record may leave out, with the value the station then takes. A record
/// is known by a key only it has. Only a key holding exactly that value (or null) is left out,
/// so the data stay the same and only their form changes.
struct OptionalKeys {
    const char *markerKey;
    std::map<std::string, ordered_json> defaults;
};

const std::vector<OptionalKeys> &optionalKeys()
{
    static const std::vector<OptionalKeys> records = {
        {"is_inline_production", {{"is_inline_production", false}, {"expires", nullptr}}},
        {"singleton_slots", {{"order", 0}, {"order_item", 0}, {"copy_count", 0}, {"contract", ""},
                             {"produces", ""}, {"singleton_slots", 1}}},
        {"press_sheet_item", {{"staging_area", ""}, {"valid", false}}},
        {"press_sheet_items", {{"bin", ""}, {"press_sheet", 0}, {"shipping_box", ""}, {"expires", nullptr}}},
        {"box_barcode", {{"bin", ""}, {"order", 0}, {"box_barcode", ""}, {"weight", 0}, {"weight_units", ""},
                         {"ship_type", ""}, {"contract", ""}, {"truck", ""}, {"product_box_type", ""},
                         {"shipping_date", ""}, {"tracking_number", ""}, {"expires", nullptr}}},
        {"primary_assignment", {{"primary_assignment", ""}, {"ship_group", ""}, {"order", 0}}},
        {"tradeDocumentData", {{"tradeDocumentData", nullptr}, {"currencyCode", nullptr}, {"deliveryDate", nullptr},
                               {"packageTag", nullptr}}},
        {"shippingPeriods", {{"shippingPeriods", nullptr}}},
        {"defaultTrayName", {{"defaultTrayName", ""}}},
        {"tagId", {{"boxType", ""}, {"state", ""}, {"details", ""}}},
    };
    return records;
}

const std::map<std::string, ordered_json> *defaultsOf(const ordered_json &record)
{
    for (const auto &keys : optionalKeys())
        if (record.contains(keys.markerKey))
            return &keys.defaults;
    return nullptr;
}

bool leaveOut(const std::map<std::string, ordered_json> *defaults, const std::string &key, const ordered_json &value)
{
    if (!defaults)
        return false;
    const auto found = defaults->find(key);
    if (found == defaults->end())
        return false;
    if (value.is_null())
        return true;
    // 0 and 0.0 are the same default for a number key.
    if (value.is_number() && found->second.is_number())
        return value.get<double>() == found->second.get<double>();
    return value == found->second;
}

} // namespace

std::string WireVariety::dateForm(const std::string &isoTime)
{
    static const QRegularExpression iso(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(\\.\\d+)?(Z|[+-]\\d\\d:\\d\\d)$"));
    const QString text = QString::fromStdString(isoTime);
    if (!iso.match(text).hasMatch())
        return isoTime;
    const QDateTime instant = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!instant.isValid())
        return isoTime;
    switch (qHash(text) % 4) {
    case 0: // blank separator
        return text.left(10).toStdString() + ' ' + text.mid(11).toStdString();
    case 1: // no fraction
        return instant.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString() + 'Z';
    case 2: // no zone: the station's clock reads it as local time, so write the local time of the instant
        return instant.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
    default:
        return instant.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    }
}

ordered_json WireVariety::reshape(const ordered_json &value)
{
    if (value.is_string())
        return dateForm(value.get<std::string>());
    if (value.is_array()) {
        ordered_json list = ordered_json::array();
        for (const auto &element : value)
            list.push_back(reshape(element));
        return list;
    }
    if (!value.is_object())
        return value;
    const auto *defaults = defaultsOf(value);
    ordered_json object = ordered_json::object();
    for (const auto &[key, member] : value.items()) {
        if (leaveOut(defaults, key, member))
            continue;
        if (key == "files_previews" && member.is_object() && member.empty())
            object[key] = ordered_json::array();
        else
            object[key] = reshape(member);
    }
    return object;
}

HttpResponse WireVariety::answer(const HttpRequest &request, const QString &service, const HttpResponse &ordinary)
{
    const QStringList &segments = request.segments;
    // Kelvane may answer "no tables" with 200 and nothing, as well as with 404 and nothing.
    if (service == QLatin1String("kelvane") && segments.value(4) == QLatin1String("tables") && segments.size() == 5
        && ordinary.status == 404 && ordinary.body.isEmpty())
        return HttpResponse::text(200, QByteArray(), "application/json");
    // The order-management server answers a press-sheet look-up without an id with something that is no sheet.
    if (service == QLatin1String("quillon") && request.method == "GET" && segments.size() == 5
        && segments.value(3) == QLatin1String("press-sheets") && segments.value(4).isEmpty())
        return HttpResponse::json(200, "[]");
    if (ordinary.status < 200 || ordinary.status >= 300 || !ordinary.contentType().startsWith("application/json"))
        return ordinary;
    const auto body = ordered_json::parse(ordinary.body.toStdString(), nullptr, false);
    if (body.is_discarded())
        return ordinary;
    HttpResponse reshaped = ordinary;
    reshaped.body = QByteArray::fromStdString(reshape(body).dump());
    return reshaped;
}
