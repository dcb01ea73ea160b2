#include "core/data/json_text.h"

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

ordered_json toValue(simdjson::dom::element element)
{
    using Type = simdjson::dom::element_type;
    switch (element.type()) {
    case Type::ARRAY: {
        const simdjson::dom::array array = element.get_array().value_unsafe();
        ordered_json value = ordered_json::array();
        auto &items = value.get_ref<ordered_json::array_t &>();
        items.reserve(array.size());
        for (const simdjson::dom::element item : array)
            items.push_back(toValue(item));
        return value;
    }
    case Type::OBJECT: {
        const simdjson::dom::object object = element.get_object().value_unsafe();
        ordered_json value = ordered_json::object();
        auto &members = value.get_ref<ordered_json::object_t &>();
        members.reserve(object.size());
        for (const simdjson::dom::key_value_pair member : object) {
            // A repeated key keeps its first place and its last value, as with the library's own
            // parser. Lengths first: few keys of a record share one.
            const auto same = std::find_if(members.begin(), members.end(), [&member](const auto &known) {
                return known.first.size() == member.key.size() && known.first == member.key;
            });
            if (same == members.end())
                members.emplace_back(std::string(member.key), toValue(member.value));
            else
                same->second = toValue(member.value);
        }
        return value;
    }
    case Type::INT64: {
        // The library keeps every integer that is not negative as unsigned.
        const std::int64_t number = element.get_int64().value_unsafe();
        return number >= 0 ? ordered_json(std::uint64_t(number)) : ordered_json(number);
    }
    case Type::UINT64:
        return ordered_json(element.get_uint64().value_unsafe());
    case Type::DOUBLE:
        return ordered_json(element.get_double().value_unsafe());
    case Type::STRING:
        return ordered_json(std::string(element.get_string().value_unsafe()));
    case Type::BOOL:
        return ordered_json(element.get_bool().value_unsafe());
    case Type::NULL_VALUE:
        break;
    }
    return ordered_json(nullptr);
}

// An empty text has no data pointer, which simdjson would copy from: it is no JSON either way.
bool simdRead(simdjson::dom::parser &parser, QByteArrayView text, simdjson::dom::element &root)
{
    return !text.isEmpty() && parser.parse(text.data(), std::size_t(text.size())).get(root) == simdjson::SUCCESS;
}

ordered_json libraryParse(QByteArrayView text)
{
    return ordered_json::parse(text.data(), text.data() + text.size(), nullptr, false);
}

} // namespace

namespace JsonText {

ordered_json parse(QByteArrayView text)
{
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (!simdRead(parser, text, root))
        return libraryParse(text);
    return toValue(root);
}

Shape forEachElement(QByteArrayView text, const std::function<void(const ordered_json &element)> &element)
{
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    const bool read = simdRead(parser, text, root);
    simdjson::dom::array array;
    if (read && root.get_array().get(array) == simdjson::SUCCESS) {
        for (const simdjson::dom::element item : array)
            element(toValue(item));
        return Shape::Array;
    }
    // Anything but an array is small or not JSON at all: the library's parser has the last word.
    const ordered_json whole = read ? toValue(root) : libraryParse(text);
    if (whole.is_discarded())
        return Shape::NotJson;
    if (whole.is_array()) {
        for (const ordered_json &item : whole)
            element(item);
        return Shape::Array;
    }
    return Shape::NotArray;
}

} // namespace JsonText
