#pragma once

#include "core/data/json_types.h"

#include <QString>

/// A storage place in an aisle of the binning rack.
struct Bin {
    int id = 0;
    QString aisle;
    /// The bin's label.
    QString name;
    int preference = 0;
    QString primaryAssignment;
    /// Id of the ship group it holds.
    QString shipGroup;
    int order = 0;
    bool enabled = false;

    static Bin fromJson(const ordered_json &json);
    ordered_json toJson() const;
};
