/*
 * Describes a request that got no HTTP answer as an exception with a readable text, a time-out
 * flag and the transport's own reason.
 */
#include "core/network/transport_failure.h"

#include <QNetworkReply>

TransportFailure::TransportFailure(const QString &text, bool timedOut, const QString &reason)
    : StationException(StationException::Kind::Transport, text)
    , m_timedOut(timedOut)
    , m_reason(reason)
{
}

TransportFailure transportFailure(const QNetworkReply &reply, const QString &shownAddress)
{
    // The transfer time limit is what cancels a request that gets no answer.
    const bool timedOut =
        reply.error() == QNetworkReply::OperationCanceledError || reply.error() == QNetworkReply::TimeoutError;
    const QString text = timedOut ? QStringLiteral("No answer from ") + shownAddress + QStringLiteral(" in time")
                                  : QStringLiteral("No answer from ") + shownAddress + QStringLiteral(": ")
                                        + reply.errorString();
    // The reason is passed separately because the time-out text leaves Qt's words out; this way
    // they are still there to read.
    return TransportFailure(text, timedOut, reply.errorString());
}
