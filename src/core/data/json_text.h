#pragma once

#include "core/data/json_parse_error.h"
#include "core/data/json_types.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

/// Service answers from JSON text to the JSON library's values, several times faster than the
/// library's own text parser and with the same values: what that parser reads differently or
/// refuses (numbers beyond 64 bits, a byte-order mark, nesting past 1,024) is handed to it.
namespace JsonText {

/// The value `text` holds; a discarded value (`is_discarded()`) when it is not JSON.
ordered_json parse(QByteArrayView text);

/// What `forEachElement` found.
enum class Shape { NotJson, NotArray, Array };

/// For a text holding an array: `element` gets each element in order, each made as a value of its
/// own and dropped before the next, so a big list never stands as one tree of values. For any
/// other text `element` is not called.
Shape forEachElement(QByteArrayView text, const std::function<void(const ordered_json &element)> &element);

/// The records of a text holding an array, each made straight from its element: as with
/// listFromJson, one bad element fails the whole list and is named. nullopt when the text holds
/// no array (read it whole to say what it holds instead).
template<class T> std::optional<QList<T>> listFromText(QByteArrayView text)
{
    QList<T> list;
    const Shape shape = forEachElement(text, [&list](const ordered_json &element) {
        try {
            list.append(T::fromJson(element));
        } catch (const JsonParseError &error) {
            throw JsonParseError(QStringLiteral("element %1: %2").arg(QString::number(list.size()), error.text()));
        }
    });
    if (shape != Shape::Array)
        return std::nullopt;
    return list;
}

} // namespace JsonText
