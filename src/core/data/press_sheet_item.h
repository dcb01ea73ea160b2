#pragma once

#include "core/data/json_types.h"
#include "core/data/order_item.h"

#include <QString>

/// One numbered position of a press sheet.
struct PressSheetItem {
    int pressSheet = 0;
    int position = 0;
    int order = 0;
    int orderItemNumber = 0;
    int signature = 0;
    QString url;
    bool flip = false;
    int reprintCount = 0;
    int copyCount = 0;
    bool isValid = false;
    bool isBlank = false;
    bool isProcessed = false;
    bool isReprinted = false;
    bool autoQc = false;
    QString contract;
    QString produces;
    int boxByMultiples = 0;
    bool backTrimRequired = false;
    int quantityToBox = 0;
    int singletonSlots = 1;
    /// Not on the wire: a placeholder from order and orderItemNumber until the real order item is fetched.
    OrderItem orderItem;

    static PressSheetItem fromJson(const ordered_json &json);
    ordered_json toJson() const;
};
