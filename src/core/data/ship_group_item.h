/*
 * Declares the plain value type for one ship group line, with paired conversions from and to its
 * JSON object.
 */
#pragma once

#include "core/data/json_types.h"
#include "core/data/workflow_enums.h"

#include <QString>

/// One line of a ship group.
struct ShipGroupItem {
    QString referenceId;
    ShipGroupItemStatus status = ShipGroupItemStatus::NotYetOnSheet;
    QString product;
    int quantity = 0;

    static ShipGroupItem fromJson(const ordered_json &json);
    ordered_json toJson() const;
};
