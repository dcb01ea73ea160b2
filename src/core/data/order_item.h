#pragma once

#include "core/data/iso_date_time.h"
#include "core/data/json_types.h"
#include "core/data/product.h"
#include "core/data/workflow_enums.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

/// Preview image URLs by side name ("front", "back"), each by size name ("medium", ...).
using FilesPreviews = QList<QPair<QString, TextMap>>;

/// One line of a customer order.
struct OrderItem {
    int order = 0;
    int number = 0;
    QString referenceId;
    EntityStatus status = EntityStatus::invalid;
    int quantity = 0;
    int quantityToBox = 0;
    QDateTime expiresAt = noExpiryMarker();
    Product product;
    FilesPreviews filesPreviews;

    /// Stands in for an order item not fetched yet: only its order and number are known.
    static OrderItem placeholder(int order, int number);
    static OrderItem fromJson(const ordered_json &json);
    ordered_json toJson() const;

    QString previewFrontMedium() const;
    QString previewBackMedium() const;
};
