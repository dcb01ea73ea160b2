#pragma once

#include "core/base/station_exception.h"

#include <QString>

/// The program store refused a request, answered something unreadable, or sent a file that
/// failed its checksum. The text is meant for the operator.
class S3Exception : public StationException
{
public:
    /// `status` is the HTTP status (0 when none applies); `code` the store's error code, if any.
    explicit S3Exception(const QString &text, int status = 0, const QString &code = {});

    int status() const { return m_status; }
    QString code() const { return m_code; }

private:
    int m_status = 0;
    QString m_code;
};
