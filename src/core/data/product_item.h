#pragma once

#include "core/data/json_types.h"

#include <QDateTime>
#include <QList>
#include <QString>

/// One lot of pieces waiting on a packer table. On the wire {"id", "info"} where "info" is base64 of
/// a JSON payload holding the fields below.
struct ProductItem {
    /// Marks an item whose payload could not be decoded, in both `order` and `orderItem`.
    static constexpr int undecodable = -1;

    QString id;
    int order = 0;
    int orderItem = 0;
    QString frontPreview;
    QString backPreview;
    int pressSheetId = 0;
    int quantity = 0;
    QString boxType;
    bool isComponent = false;
    QDateTime expiresAt = QDateTime::currentDateTime();
    bool isSingle = false;
    bool isRush = false;
    QList<int> positions;

    /// Never throws: a bad item keeps what was read before the fault and carries the -1 mark,
    /// so it still shows on its table.
    static ProductItem fromJson(const ordered_json &json);
    ordered_json toJson() const;

    bool isUndecodable() const { return order == undecodable && orderItem == undecodable; }
};
