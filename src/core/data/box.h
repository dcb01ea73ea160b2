#pragma once

#include "core/data/json_types.h"

#include <QString>

/// A box type of the cutting-table service (its keys are capitalised on the wire).
struct Box {
    QString type;
    double width = 0.0;
    double height = 0.0;
    double depth = 0.0;
    bool enable = false;

    static Box fromJson(const ordered_json &json);
    ordered_json toJson() const;
};
