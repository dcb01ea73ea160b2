#pragma once

#include "core/data/json_types.h"
#include "core/data/product_item.h"

#include <QList>
#include <QString>

/// A packer table: the named place where cut pieces wait for boxing.
struct ProductTable {
    QString name;
    QList<ProductItem> items;

    static ProductTable fromJson(const ordered_json &json);
    ordered_json toJson() const;
};
