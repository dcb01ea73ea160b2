#pragma once

#include "core/data/tags_sheet.h"

#include <QString>
#include <QStringList>

#include <optional>

/// What the tag grid is opened with: the box type to bind, the tags chosen beforehand and the sheet.
/// It travels as JSON text {"boxType", "tagsList", "sheet"}.
struct AssignTagsRequest {
    QString boxType;
    QStringList tagsList;
    TagsSheet sheet;

    QString toText() const;
    /// Nothing when the text is not such an object or the sheet in it does not parse.
    static std::optional<AssignTagsRequest> fromText(const QString &text);
};
