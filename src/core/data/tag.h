#pragma once

#include "core/data/json_types.h"

#include <QString>

/// An adhesive tag with its own code, from the tag service.
struct Tag {
    QString tagId;
    /// Box type the tag is assigned to.
    QString boxType;
    QString state;
    int row = 0;
    int column = 0;
    QString details;

    static Tag fromJson(const ordered_json &json);
    ordered_json toJson() const;
};
