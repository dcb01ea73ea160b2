#pragma once

#include "core/base/station_exception.h"

#include <QString>

class QNetworkReply;

/// No HTTP answer at all (refused connection, unknown host, bad URL, timeout).
class TransportException : public StationException
{
public:
    explicit TransportException(const QString &text, int networkError = 0);

    /// The failure of a reply that got no answer, in words that name the address that did not
    /// answer: Qt's own ("Connection closed", "Operation canceled") do not say which service failed.
    static TransportException of(const QNetworkReply &reply, const QString &shownAddress);

    /// The QNetworkReply::NetworkError behind it (0 when not from the network layer).
    int networkError() const { return m_networkError; }

private:
    int m_networkError = 0;
};
