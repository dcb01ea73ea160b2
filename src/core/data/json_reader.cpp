/*
 * Checks JSON values and turns them into Qt types for the record parsers. The required readers
 * look a key up, check type and range, then convert. The optional and nullable ones first ask
 * `find` whether there is a value and then use the required reader, so both kinds apply the same
 * checks. Problems with a key end in `fail`, which adds the record and key to the message.
 */
#include "core/data/json_reader.h"

#include "core/data/iso_date_time.h"

#include <QStringDecoder>

#include <limits>
#include <string_view>

namespace {

// The value must already be known to be an integer. Unsigned storage is compared as unsigned:
// 18446744073709551615 read as int64 would become -1 and seem to fit.
bool fitsInt(const ordered_json &value)
{
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<int>::max());
    const std::int64_t number = value.get<std::int64_t>();
    return number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max();
}

bool fitsInt64(const ordered_json &value)
{
    // Signed storage fits by its type, so only unsigned values above the int64 maximum are
    // refused.
    return !value.is_number_unsigned()
           || value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int64_t>::max());
}

/// The value under `key` in a record, or nullptr. Lengths are compared before letters: with a
/// dozen keys per record and lists of thousands of records, this lookup is much of the reading.
const ordered_json *member(const ordered_json &record, std::string_view key)
{
    for (const auto &[name, value] : record.get_ref<const ordered_json::object_t &>()) {
        if (name.size() == key.size() && name == key)
            return &value;
    }
    return nullptr;
}

} // namespace

QString textMapValue(const TextMap &map, QStringView key)
{
    // The first entry with the name wins. A missing key gives an empty text, which looks the same
    // as an entry with an empty value.
    for (const auto &[name, value] : map) {
        if (name == key)
            return value;
    }
    return {};
}

ordered_json textMapToJson(const TextMap &map)
{
    ordered_json object = ordered_json::object();
    // When a name occurs twice, the last value wins, at the place of the first.
    for (const auto &[name, value] : map)
        object[name.toStdString()] = value.toStdString();
    return object;
}

QString jsonText(const ordered_json &string)
{
    // get_ref throws the JSON library's own error on anything but a string, so callers check the
    // type first to report a JsonParseError.
    const auto &text = string.get_ref<const std::string &>();
    const QByteArrayView bytes(text.data(), qsizetype(text.size()));
    // QString::fromUtf8 drops a byte-order mark at the start, but inside JSON it is part of the text.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        QStringDecoder keepingMarks(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return keepingMarks(bytes);
    }
    return QString::fromUtf8(bytes);
}

ordered_json toJsonText(const QString &text)
{
    // toStdString encodes as UTF-8, the encoding the JSON library expects in its strings.
    return text.toStdString();
}

ordered_json workflowToJson(const QList<WorkflowElement> &workflow)
{
    ordered_json array = ordered_json::array();
    // Each step goes out as one string, the form requiredWorkflow reads.
    for (const WorkflowElement &element : workflow)
        array.push_back(element.toJson().toStdString());
    return array;
}

JsonReader::JsonReader(const ordered_json &json, const char *record)
    : m_json(json)
    , m_record(record)
{
    // Checked once here because `member` takes the value for an object; an array passed as a Box
    // reads "Box: expected a JSON object, got array".
    if (!json.is_object())
        throw JsonParseError(QStringLiteral("%1: expected a JSON object, got %2")
                                 .arg(QLatin1String(record), QLatin1String(json.type_name())));
}

void JsonReader::fail(const char *key, const QString &problem) const
{
    // Callers rely on this always throwing: they go on to use the value right after a failed check
    // without returning.
    throw JsonParseError(
        QStringLiteral("%1: key \"%2\" %3").arg(QLatin1String(m_record), QString::fromUtf8(key), problem));
}

void JsonReader::failType(const char *key, const char *expected, const ordered_json &value) const
{
    // A text under "Width" of a Box reads: Box: key "Width" is not a number (got string).
    fail(key, QStringLiteral("is not %1 (got %2)").arg(QLatin1String(expected), QLatin1String(value.type_name())));
}

const ordered_json *JsonReader::find(const char *key) const
{
    const ordered_json *value = member(m_json, key);
    // A null counts as absent here, which is what gives the optional readers their fallback.
    return value && !value->is_null() ? value : nullptr;
}

const ordered_json &JsonReader::required(const char *key) const
{
    // Uses `member` rather than `find`, so a null is not called missing; the type check that
    // follows reports it as "got null".
    const ordered_json *value = member(m_json, key);
    if (!value)
        fail(key, QStringLiteral("missing"));
    return *value;
}

int JsonReader::requiredInt(const char *key) const
{
    const ordered_json &value = required(key);
    // A number written with a fraction is refused even when it is whole, such as 3.0.
    if (!value.is_number_integer())
        failType(key, "an int", value);
    // Must come before get<int>, which would cut a larger number down without an error.
    if (!fitsInt(value))
        fail(key, QStringLiteral("is out of range"));
    return value.get<int>();
}

std::int64_t JsonReader::requiredInt64(const char *key) const
{
    const ordered_json &value = required(key);
    if (!value.is_number_integer())
        failType(key, "an int", value);
    if (!fitsInt64(value))
        fail(key, QStringLiteral("is out of range"));
    return value.get<std::int64_t>();
}

double JsonReader::requiredNumber(const char *key) const
{
    const ordered_json &value = required(key);
    // Whole numbers are accepted too: 5 becomes 5.0.
    if (!value.is_number())
        failType(key, "a number", value);
    return value.get<double>();
}

QString JsonReader::requiredText(const char *key) const
{
    const ordered_json &value = required(key);
    if (!value.is_string())
        failType(key, "a text", value);
    return jsonText(value);
}

bool JsonReader::requiredBool(const char *key) const
{
    const ordered_json &value = required(key);
    if (!value.is_boolean())
        failType(key, "a bool", value);
    return value.get<bool>();
}

const ordered_json &JsonReader::requiredArray(const char *key) const
{
    const ordered_json &value = required(key);
    if (!value.is_array())
        failType(key, "an array", value);
    return value;
}

const ordered_json &JsonReader::requiredObject(const char *key) const
{
    const ordered_json &value = required(key);
    if (!value.is_object())
        failType(key, "an object", value);
    return value;
}

QDateTime JsonReader::requiredDateTime(const char *key) const
{
    const ordered_json &value = required(key);
    if (!value.is_string())
        failType(key, "a date-time text", value);
    // Parses the bytes in place through the string_view overload, with no detour over QString;
    // only the error text needs one.
    const auto parsed = parseIsoDateTime(std::string_view(value.get_ref<const std::string &>()));
    if (!parsed)
        fail(key, QStringLiteral("is not an ISO 8601 date-time: \"%1\"").arg(jsonText(value)));
    return *parsed;
}

QList<int> JsonReader::requiredIntList(const char *key) const
{
    const ordered_json &array = requiredArray(key);
    QList<int> list;
    list.reserve(qsizetype(array.size()));
    for (const ordered_json &element : array) {
        // The type is tested first because fitsInt expects an integer. A single bad element fails
        // the whole list, and one out of range gets this same message.
        if (!element.is_number_integer() || !fitsInt(element))
            fail(key, QStringLiteral("holds %1 where an int belongs").arg(QLatin1String(element.type_name())));
        list.append(element.get<int>());
    }
    return list;
}

QList<WorkflowElement> JsonReader::requiredWorkflow(const char *key) const
{
    const ordered_json &array = requiredArray(key);
    QList<WorkflowElement> workflow;
    workflow.reserve(qsizetype(array.size()));
    for (const ordered_json &element : array) {
        if (!element.is_string())
            fail(key, QStringLiteral("holds %1 where a workflow string belongs").arg(QLatin1String(element.type_name())));
        try {
            workflow.append(WorkflowElement::fromJson(jsonText(element)));
        } catch (const JsonParseError &error) {
            // Thrown again through `fail` so that the message names this record and key as well as
            // the bad step.
            fail(key, QStringLiteral("holds a bad step: ") + error.text());
        }
    }
    return workflow;
}

TextMap JsonReader::requiredTextMap(const char *key) const
{
    const ordered_json &object = requiredObject(key);
    TextMap map;
    map.reserve(qsizetype(object.size()));
    // Entries are appended in the order of the JSON object, and one value that is not a text fails
    // the whole map.
    for (const auto &[name, value] : object.items()) {
        if (!value.is_string())
            fail(key, QStringLiteral("holds %1 under \"%2\" where a text belongs")
                          .arg(QLatin1String(value.type_name()), QString::fromStdString(name)));
        map.append({QString::fromStdString(name), jsonText(value)});
    }
    return map;
}

int JsonReader::optionalInt(const char *key, int fallback) const
{
    // The fallback covers only an absent key or a null; a value of the wrong type or out of range
    // still throws. The other optional readers work the same way.
    return find(key) ? requiredInt(key) : fallback;
}

std::int64_t JsonReader::optionalInt64(const char *key, std::int64_t fallback) const
{
    return find(key) ? requiredInt64(key) : fallback;
}

double JsonReader::optionalNumber(const char *key, double fallback) const
{
    return find(key) ? requiredNumber(key) : fallback;
}

QString JsonReader::optionalText(const char *key, const QString &fallback) const
{
    return find(key) ? requiredText(key) : fallback;
}

bool JsonReader::optionalBool(const char *key, bool fallback) const
{
    return find(key) ? requiredBool(key) : fallback;
}

QDateTime JsonReader::optionalDateTime(const char *key, const QDateTime &fallback) const
{
    return find(key) ? requiredDateTime(key) : fallback;
}

std::optional<QString> JsonReader::nullableText(const char *key) const
{
    // Keeps "no value" apart from an empty text: absent or null gives nullopt, while "" is
    // returned as a text.
    if (!find(key))
        return std::nullopt;
    return requiredText(key);
}

std::optional<QDateTime> JsonReader::nullableDateTime(const char *key) const
{
    // Only an absent key or a null gives nullopt; a text that is no date-time throws.
    if (!find(key))
        return std::nullopt;
    return requiredDateTime(key);
}
