#pragma once

#include <QDateTime>
#include <QString>

/// What one service last answered the station, as its REST client saw it: kept so that whoever
/// stands at the station can tell a slow or failing service from a station fault.
struct AnswerRecord {
    /// The last answer, whatever its status (invalid before the first), and how long it took,
    /// retries after a 503 included.
    QDateTime answeredAt;
    qint64 durationMs = -1;
    int statusCode = 0;
    /// The request it answered: method and path, no query (codes and ids only, never a key).
    QString request;
    /// The last failure: no answer at all, a refusal (401, 403) or a server error (5xx); when, after
    /// how long, and its text.
    QDateTime failedAt;
    qint64 failedAfterMs = -1;
    QString error;

    bool hasAnswer() const { return answeredAt.isValid(); }
    bool hasFailure() const { return failedAt.isValid(); }
    /// True when the newest outcome is a failure.
    bool lastFailed() const { return m_lastFailed; }

    /// Writes an answer with its status; a refusal or server error is a failure as well.
    void answered(const QDateTime &at, qint64 durationMs, int statusCode, const QString &reasonPhrase,
                  const QString &request);
    /// Writes a request that got no answer.
    void failed(const QDateTime &at, qint64 afterMs, const QString &error, const QString &request);

private:
    bool m_lastFailed = false;
};
