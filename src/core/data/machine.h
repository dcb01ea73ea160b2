/*
 * Plain value record: a default-constructed Machine has id 0 and is disabled until fromJson or a
 * caller fills it.
 */
#pragma once

#include "core/data/json_types.h"

#include <QString>

/// A press known to the press-basket service.
struct Machine {
    int id = 0;
    QString name;
    QString shortName;
    bool isEnabled = false;
    QString proxyUrl;
    QString category;
    QString defaultTrayName;
    double stackerHeight = 0.0;

    static Machine fromJson(const ordered_json &json);
    ordered_json toJson() const;
};
