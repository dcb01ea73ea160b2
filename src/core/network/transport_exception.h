#pragma once

#include <QString>
#include <stdexcept>

/// No HTTP answer at all (refused connection, unknown host, bad URL, timeout): carries the transport's own text.
class TransportException : public std::runtime_error
{
public:
    explicit TransportException(const QString &text, int networkError = 0);

    QString text() const;
    /// The QNetworkReply::NetworkError behind it (0 when not from the network layer).
    int networkError() const { return m_networkError; }

private:
    int m_networkError = 0;
};
