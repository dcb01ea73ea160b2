#pragma once

#include "core/data/json_types.h"
#include "core/data/tag.h"

#include <QList>
#include <QString>

/// A printed sheet of tags.
struct TagsSheet {
    int id = 0;
    int status = 0;
    QString type;
    QList<Tag> tags;
    /// Kept as the service's text.
    QString created;
    int rows = 0;
    int columns = 0;
    int tagsQuantity = 0;

    /// A sheet known only by its id.
    static TagsSheet placeholder(int id);
    static TagsSheet fromJson(const ordered_json &json);
    ordered_json toJson() const;
};
