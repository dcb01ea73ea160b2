#pragma once

#include "core/data/json_types.h"

#include <QString>

/// One job of a press basket.
struct Job {
    int id = 0;
    /// The job's id in the order-management system.
    QString outerId;
    int proxyJobId = 0;
    int priority = 0;
    int quantity = 0;
    /// Count printed so far.
    int printed = 0;
    QString state;

    static Job fromJson(const ordered_json &json);
    ordered_json toJson() const;
};
