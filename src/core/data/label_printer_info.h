#pragma once

#include "core/data/json_types.h"

#include <QString>

/// A label printer registered on a site's server.
struct LabelPrinterInfo {
    QString name;
    /// Where print jobs for this printer are sent.
    QString serviceAddress;
    bool enabled = false;

    static LabelPrinterInfo fromJson(const ordered_json &json);
    ordered_json toJson() const;
};
