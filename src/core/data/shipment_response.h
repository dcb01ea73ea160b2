#pragma once

#include "core/data/json_types.h"

#include <QDateTime>
#include <QString>

#include <optional>

/// A shipment the print provider created for an order, with its shipping label.
struct ShipmentResponse {
    int id = 0;
    /// The label file in base64.
    QString data;
    std::optional<QString> tradeDocumentData;
    bool tradeDocumentSent = false;
    /// Format of the label in `data`.
    QString format;
    QString trackingNumber;
    double price = 0.0;
    std::optional<QString> currencyCode;
    std::optional<QDateTime> deliveryDate;
    std::optional<QString> packageTag;
    double weight = 0.0;
    QString serviceCode;
    QString shipperType;

    static ShipmentResponse fromJson(const ordered_json &json);
    ordered_json toJson() const;

    /// The decoded label, one character per byte (ISO 8859-1), so it goes to the printer byte for byte.
    /// Throws JsonParseError when `data` is not base64.
    QString shippingLabel() const;
};
