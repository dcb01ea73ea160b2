#pragma once

#include "core/base/station_exception.h"

class QNetworkReply;

/// A request that got no HTTP answer (refused or lost connection, unknown host, bad address,
/// time-out). Its text names the address that did not answer: Qt's own words ("Connection closed",
/// "Operation canceled") do not say which service failed.
class TransportFailure : public StationException
{
public:
    TransportFailure(const QString &text, bool timedOut, const QString &reason);

    /// The transfer time limit ended the wait.
    bool timedOut() const { return m_timedOut; }
    /// The transport's own words for what happened.
    QString reason() const { return m_reason; }

private:
    bool m_timedOut;
    QString m_reason;
};

TransportFailure transportFailure(const QNetworkReply &reply, const QString &shownAddress);
