#pragma once

#include "core/data/json_types.h"

#include <QList>
#include <QString>

#include <optional>

#include <nlohmann/json.hpp>

/// What a JSON value is, as a technician chooses it. true, false and null are values of their
/// own, so choosing one of them is choosing the value.
enum class JsonKind { text, number, trueValue, falseValue, null, object, list };

/// Every kind, in the order the editor offers them.
QList<JsonKind> jsonKinds();
/// "text", "number", "true", "false", "null", "object", "list".
QString jsonKindName(JsonKind kind);
JsonKind jsonKindOf(const ordered_json &value);

/// A value turned into another kind: the new value, or why it cannot be.
struct JsonKindChange {
    std::optional<ordered_json> value;
    QString refusal;
};

/// Turns `value` into `kind` without losing what it holds: a text that reads as a JSON number
/// ("12", "2.0") becomes that number, a number or true/false becomes its written text, a value
/// becomes the only item of a new list. An empty value (null, "", {} or []) becomes the kind's
/// empty value (0 for a number). true, false and null are taken as asked for. What cannot be
/// kept is refused with the reason: a text that is no number, true/false as a number, a value
/// that is not empty as an object, and any change of an object or list that still has members
/// or items.
JsonKindChange changeJsonKind(const ordered_json &value, JsonKind kind);
