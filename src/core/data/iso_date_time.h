#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <string_view>

/// Date-times as the services send them: ISO 8601 with "T" or a blank between date and time,
/// optional seconds fraction and zone. Without a zone the value is local time; with one it is
/// turned into UTC, so only local and UTC values ever come out.
std::optional<QDateTime> parseIsoDateTime(std::string_view text);
std::optional<QDateTime> parseIsoDateTime(const QString &text);

/// ISO 8601 with milliseconds, "Z" appended for UTC values; values in any other zone are written in UTC.
QString formatIsoDateTime(const QDateTime &value);

/// "Expires: " and the moment in local time to the minute, as every page shows an expiry.
QString expiryLine(const QDateTime &expiry);

/// Stands for "no expiry": one millisecond after the epoch, held in local time.
QDateTime noExpiryMarker();
