#pragma once

#include "data/json_reader.h"
#include "data/workflow_enums.h"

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
