/*
 * Turns a reply that got no HTTP answer into an exception that names the address, says whether
 * time ran out or gives Qt's own words, and keeps Qt's error number for callers that must tell
 * causes apart.
 */
#include "core/network/transport_exception.h"

#include <QNetworkReply>

TransportException::TransportException(const QString &text, int networkError)
    : StationException(text)
    , m_networkError(networkError)
{
}

TransportException TransportException::of(const QNetworkReply &reply, const QString &shownAddress)
{
    // The transfer time limit is what cancels a request that gets no answer.
    const bool timedOut =
        reply.error() == QNetworkReply::OperationCanceledError || reply.error() == QNetworkReply::TimeoutError;
    const QString text = timedOut ? QStringLiteral("No answer from ") + shownAddress + QStringLiteral(" in time")
                                  : QStringLiteral("No answer from ") + shownAddress + QStringLiteral(": ")
                                        + reply.errorString();
    return TransportException(text, reply.error());
}
