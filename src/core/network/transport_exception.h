#pragma once

#include "core/station/station_exception.h"

#include <QString>

/// No HTTP answer at all (refused connection, unknown host, bad URL, timeout): carries the transport's own text.
class TransportException : public StationException
{
public:
    explicit TransportException(const QString &text, int networkError = 0);

    /// The QNetworkReply::NetworkError behind it (0 when not from the network layer).
    int networkError() const { return m_networkError; }

private:
    int m_networkError = 0;
};
