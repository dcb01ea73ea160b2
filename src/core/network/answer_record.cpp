/*
 * Keeps the newest answer and the newest failure side by side. A later success clears only the
 * last-failed flag, so the earlier failure's time and text remain readable.
 */
#include "core/network/answer_record.h"

namespace {

bool isFailureStatus(int statusCode)
{
    return statusCode == 401 || statusCode == 403 || statusCode >= 500;
}

} // namespace

void AnswerRecord::answered(const QDateTime &at, qint64 duration, int status, const QString &reasonPhrase,
                            const QString &requestLine)
{
    answeredAt = at;
    durationMs = duration;
    statusCode = status;
    request = requestLine;
    // A 404 or 409 is the service's answer to a question, not a sign of trouble.
    m_lastFailed = isFailureStatus(status);
    // A 503 fills both halves, with an error such as "503 Service Unavailable to GET /orders".
    if (m_lastFailed) {
        failedAt = at;
        failedAfterMs = duration;
        error = QString::number(status) + QLatin1Char(' ') + reasonPhrase + QStringLiteral(" to ") + requestLine;
    }
}

void AnswerRecord::failed(const QDateTime &at, qint64 afterMs, const QString &text, const QString &requestLine)
{
    // The answer fields stay as they were, because no answer arrived.
    failedAt = at;
    failedAfterMs = afterMs;
    error = text + QStringLiteral(" (") + requestLine + QLatin1Char(')');
    m_lastFailed = true;
}
