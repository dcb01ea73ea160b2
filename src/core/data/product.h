#pragma once

#include "core/data/json_types.h"

#include <QString>

/// What an order item produces. The defaults only serve the product of a placeholder order item.
struct Product {
    QString name;
    double width = 0.0;
    double height = 0.0;
    bool printable = true;
    bool enabled = false;

    static Product fromJson(const ordered_json &json);
    ordered_json toJson() const;
};
