#pragma once

#include "core/data/json_types.h"

#include <QByteArray>
#include <QString>

#include <optional>

/// Why and where a text is not JSON, as a technician repairing a settings file by hand needs it:
/// the line and column of the place the reader stopped, counted in characters from 1.
struct JsonSyntaxError {
    /// The reader's own words ("syntax error while parsing object - unexpected '}'; …").
    QString reason;
    int line = 1;
    int column = 1;
    /// Characters before the place, for putting the cursor there.
    int offset = 0;

    /// "line 3, column 10: " followed by the reason.
    QString text() const;
};

/// Reads `utf8` as one JSON document: keys in file order, numbers as written (2 stays 2, 2.0
/// stays 2.0). Nothing when it is no JSON, and then `error` (when given) says why and where.
std::optional<ordered_json> parseJsonText(const QByteArray &utf8, JsonSyntaxError *error = nullptr);
