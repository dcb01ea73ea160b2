/*
 * Writes the tag grid's opening request as JSON text and reads it back. Reading is all or nothing:
 * a missing key, a wrong type or an unparsable sheet gives nullopt, not a partly filled request.
 */
#include "core/box_tagging/assign_tags_request.h"

#include "core/data/json_parse_error.h"

#include <nlohmann/json.hpp>

QString AssignTagsRequest::toText() const
{
    // An explicit array makes an empty tag list travel as []; null would be refused by the
    // is_array check in fromText.
    ordered_json ids = ordered_json::array();
    for (const QString &id : tagsList)
        ids.push_back(id.toStdString());
    const ordered_json request{{"boxType", boxType.toStdString()}, {"tagsList", ids}, {"sheet", sheet.toJson()}};
    return QString::fromStdString(request.dump());
}

std::optional<AssignTagsRequest> AssignTagsRequest::fromText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const auto json = ordered_json::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
    // Covers malformed text too, since parse then yields a discarded value, which is not an
    // object.
    if (!json.is_object())
        return std::nullopt;
    const auto boxType = json.find("boxType");
    const auto tags = json.find("tagsList");
    const auto sheet = json.find("sheet");
    if (boxType == json.end() || !boxType->is_string() || tags == json.end() || !tags->is_array() || sheet == json.end())
        return std::nullopt;
    AssignTagsRequest request;
    request.boxType = QString::fromStdString(boxType->get<std::string>());
    for (const auto &id : *tags) {
        // One bad entry rejects the whole request: ["A1", 7] gives nothing, not a list with only
        // "A1".
        if (!id.is_string())
            return std::nullopt;
        request.tagsList << QString::fromStdString(id.get<std::string>());
    }
    try {
        // The sheet was only checked for presence above; its type and content are judged here.
        request.sheet = TagsSheet::fromJson(*sheet);
    } catch (const JsonParseError &) {
        return std::nullopt;
    }
    return request;
}
