#pragma once

#include "core/data/job.h"
#include "core/data/json_types.h"

#include <QList>
#include <QString>

#include <optional>

/// A press basket: the jobs a press machine runs on one substrate.
struct Basket {
    int id = 0;
    QString substrate;
    double substrateWidth = 0.0;
    double substrateHeight = 0.0;
    QString operation;
    /// Machine name.
    QString machine;
    QString state;
    int count = 0;
    int quantity = 0;
    std::optional<QString> shippingPeriods;
    QList<Job> jobs;

    static Basket fromJson(const ordered_json &json);
    ordered_json toJson() const;
};
