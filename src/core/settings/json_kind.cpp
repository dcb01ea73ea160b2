/*
 * Names the kinds of JSON values and converts a value from one kind to another. changeJsonKind()
 * first settles the cases that do not depend on the target, an unchanged kind and a branch that
 * still has content, then decides by target kind. Each outcome is built by changed() or refused(),
 * so a result carries either a value or a reason.
 */
#include "core/settings/json_kind.h"

#include <nlohmann/json.hpp>

namespace {

bool isEmptyValue(const ordered_json &value)
{
    // nlohmann's empty() is false for any text, even "", so a text is asked through its
    // std::string. 0 and false do not count as empty.
    return value.is_null() || (value.is_string() && value.get_ref<const std::string &>().empty())
        || (value.is_structured() && value.empty());
}

// The value as the refusal names it: a text in quotes, shortened to what fits a banner.
QString shown(const ordered_json &value)
{
    if (!value.is_string())
        return QString::fromStdString(value.dump());
    QString text = QString::fromStdString(value.get<std::string>());
    // 40 characters stay as they are; 41 become 39 and an ellipsis, so the shortened text is 40
    // long as well.
    if (text.size() > 40)
        text = text.left(39) + QChar(0x2026);
    return QChar(0x201C) + text + QChar(0x201D);
}

QString article(JsonKind kind)
{
    switch (kind) {
    case JsonKind::text:
        return QStringLiteral("a text");
    case JsonKind::number:
        return QStringLiteral("a number");
    case JsonKind::object:
        return QStringLiteral("an object");
    case JsonKind::list:
        return QStringLiteral("a list");
    // true, false and null read correctly without an article.
    default:
        return jsonKindName(kind);
    }
}

JsonKindChange refused(QString reason)
{
    return {std::nullopt, std::move(reason)};
}

// For kind null the optional holds a JSON null, which is not the same as the empty optional of a
// refusal.
JsonKindChange changed(ordered_json value)
{
    return {std::move(value), {}};
}

} // namespace

QList<JsonKind> jsonKinds()
{
    return {JsonKind::text,  JsonKind::number, JsonKind::trueValue, JsonKind::falseValue,
            JsonKind::null, JsonKind::object, JsonKind::list};
}

QString jsonKindName(JsonKind kind)
{
    switch (kind) {
    case JsonKind::text:
        return QStringLiteral("text");
    case JsonKind::number:
        return QStringLiteral("number");
    case JsonKind::trueValue:
        return QStringLiteral("true");
    case JsonKind::falseValue:
        return QStringLiteral("false");
    case JsonKind::null:
        return QStringLiteral("null");
    case JsonKind::object:
        return QStringLiteral("object");
    case JsonKind::list:
        return QStringLiteral("list");
    }
    return {};
}

JsonKind jsonKindOf(const ordered_json &value)
{
    if (value.is_string())
        return JsonKind::text;
    if (value.is_number())
        return JsonKind::number;
    if (value.is_boolean())
        return value.get<bool>() ? JsonKind::trueValue : JsonKind::falseValue;
    if (value.is_object())
        return JsonKind::object;
    if (value.is_array())
        return JsonKind::list;
    return JsonKind::null;
}

JsonKindChange changeJsonKind(const ordered_json &value, JsonKind kind)
{
    // Comes before the branch check, so an object with members may still be "changed" to an
    // object.
    if (jsonKindOf(value) == kind)
        return changed(value);
    // A whole branch is never dropped by a tap on a kind: its members or items go one by one.
    if (value.is_structured() && !value.empty()) {
        return refused(value.is_object()
                           ? QStringLiteral("An object with members cannot become %1: remove its members first").arg(article(kind))
                           : QStringLiteral("A list with items cannot become %1: remove its items first").arg(article(kind)));
    }
    // An object or list that gets this far has no content, so it counts as empty.
    const bool empty = isEmptyValue(value);
    switch (kind) {
    case JsonKind::text:
        if (empty)
            return changed("");
        // A number keeps the digits it was written with: 2.0 becomes "2.0".
        return changed(value.dump());
    case JsonKind::number: {
        if (empty)
            return changed(0);
        if (value.is_string()) {
            const QByteArray digits = QString::fromStdString(value.get<std::string>()).trimmed().toUtf8();
            // The last argument turns exceptions off: "abc" gives a discarded value instead of
            // throwing. "true" does parse, so is_number() is still needed.
            ordered_json number = ordered_json::parse(digits.cbegin(), digits.cend(), nullptr, false);
            if (!number.is_discarded() && number.is_number())
                return changed(std::move(number));
        }
        return refused(QStringLiteral("%1 is not a number").arg(shown(value)));
    }
    // For these three kinds a text or number is replaced whatever it held: "abc" becomes plain
    // true.
    case JsonKind::trueValue:
        return changed(true);
    case JsonKind::falseValue:
        return changed(false);
    case JsonKind::null:
        return changed(nullptr);
    case JsonKind::object:
        if (empty)
            return changed(ordered_json::object());
        return refused(QStringLiteral("%1 cannot become an object: make it null first").arg(shown(value)));
    case JsonKind::list:
        if (empty)
            return changed(ordered_json::array());
        // array() makes the result a list whatever the item is: 2.0 becomes [2.0].
        return changed(ordered_json::array({value}));
    }
    // Reached only by a value outside the enum, since each case returns.
    return refused({});
}
