/*
 * Runs HTTP requests as coroutines over one shared network manager. The get, post and patch
 * methods write the opening log line and pass everything on to send, which issues the request,
 * waits for it, repeats it on a 503, files the outcome in m_answers under the service's address
 * and then returns the response or throws. The name, token and user set through init are only
 * stored here; send adds no header of its own, so callers pass the ones a request needs.
 */
#include "core/network/rest_client.h"

#include "core/network/reply_ptr.h"
#include "core/network/paper_trail_client.h"
#include "core/platform/log_categories.h"
#include "core/network/transport_failure.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <memory>

namespace {

// Counts the first try as well, so a request goes out three times at most.
constexpr int kMaxAttempts = 3;
constexpr int kFirstRetryDelayMs = 500;
// A server that accepts a connection and then never answers would otherwise leave the page busy
// for good; the timer restarts with every byte, so slow but moving answers are not cut off.
constexpr int kInactivityTimeoutMs = 60'000;

QString urlForLog(const QUrl &url)
{
    // toDisplayString leaves out a password in the user info; the query stays in the text.
    return url.toDisplayString(QUrl::FullyEncoded);
}

/// "GET /api/press-sheets/10001": what the answer record says a request was.
QString requestLine(const QByteArray &method, const QUrl &url)
{
    // The query is left out, and a URL without a path is shown as "/", which is what goes over the
    // wire for it.
    const QString path = url.path(QUrl::FullyEncoded);
    return QString::fromLatin1(method) + QLatin1Char(' ') + (path.isEmpty() ? QStringLiteral("/") : path);
}


} // namespace

RestClient::RestClient(QNetworkAccessManager &transport, PaperTrailClient &log)
    : m_transport(transport)
    , m_log(log)
{
}

void RestClient::init(const QString &clientName, const QString &accessToken, const QString &user)
{
    m_clientName = clientName;
    m_accessToken = accessToken;
    m_user = user;
}

std::chrono::milliseconds RestClient::retryDelay(int n)
{
    // Worked through: n = 0 skips the loop and gives 500, n = 1 gives 750, n = 2 would give 1125.
    // The send loop asks only for 0 and 1.
    double ms = kFirstRetryDelayMs;
    for (int i = 0; i < n; ++i)
        ms *= 1.5;
    return std::chrono::milliseconds(qRound64(ms));
}

void RestClient::configureTransport(QNetworkAccessManager &transport)
{
    // The manager cancels a transfer that stays silent this long, and transportFailure reads that
    // cancellation as a time-out. Only requests started after this call are covered.
    transport.setTransferTimeout(kInactivityTimeoutMs);
}

QString RestClient::loggedBody(const QByteArray &body)
{
    // A body that looks like JSON, with leading blanks ignored, is logged whole; the masking below
    // works on form pairs only.
    const QByteArray trimmed = body.trimmed();
    if (trimmed.startsWith('{') || trimmed.startsWith('['))
        return QString::fromUtf8(body);
    QList<QByteArray> pairs = body.split('&');
    bool changed = false;
    for (QByteArray &pair : pairs) {
        const qsizetype eq = pair.indexOf('=');
        // A piece without "=" has no value to hide and is kept as it is.
        if (eq < 0)
            continue;
        QByteArray key = pair.left(eq);
        // The key is decoded before it is compared, so "client%5Fsecret=abc" is caught too and
        // logged as "client%5Fsecret=***". Plus signs must be turned first, or a plus decoded from
        // "%2B" would become a blank.
        key.replace('+', ' ');
        key = QByteArray::fromPercentEncoding(key);
        if (key == "client_secret" || key == "password") {
            pair = pair.left(eq + 1) + "***";
            changed = true;
        }
    }
    return QString::fromUtf8(changed ? pairs.join('&') : body);
}

QString RestClient::serviceKey(const QUrl &url)
{
    // URLs that differ only in user info, path, query or fragment share one key. The port counts
    // as written, so a default port spelled out gives a different key from one left off.
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString(QUrl::FullyEncoded);
}

QCoro::Task<HttpResponse> RestClient::get(QUrl url, HttpHeaders headers)
{
    // The line has to be built before the URL is moved into send. QCoro tasks start at once, so it
    // is written at the call, not when the caller awaits.
    m_log.sendInfoMessageToPaperTrail(QStringLiteral("GET ") + urlForLog(url));
    co_return co_await send("GET", std::move(url), {}, std::move(headers));
}

QCoro::Task<HttpResponse> RestClient::post(QUrl url, QByteArray body, HttpHeaders headers)
{
    m_log.sendInfoMessageToPaperTrail(QStringLiteral("POST ") + urlForLog(url)
                                                  + QStringLiteral(" body: ") + loggedBody(body));
    co_return co_await send("POST", std::move(url), std::move(body), std::move(headers));
}

QCoro::Task<HttpResponse> RestClient::patch(QUrl url, QByteArray body, HttpHeaders headers)
{
    m_log.sendInfoMessageToPaperTrail(QStringLiteral("PATCH ") + urlForLog(url)
                                                  + QStringLiteral(" body: ") + loggedBody(body));
    co_return co_await send("PATCH", std::move(url), std::move(body), std::move(headers));
}

// Parameters are taken by value because the coroutine outlives the call that started it;
// references could dangle after the first suspension.
QCoro::Task<HttpResponse> RestClient::send(QByteArray method, QUrl url, QByteArray body, HttpHeaders headers)
{
    // Started once for all attempts, so the logged and recorded times include earlier 503 answers
    // and the pauses between them: at least 1250 ms when the third attempt ends.
    QElapsedTimer stopwatch;
    stopwatch.start();

    QNetworkRequest request(url);
    // Qt drops a header whose value is null; an identity not yet set (before the first sign-in)
    // must still go out, as an empty header.
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value.isNull() ? QByteArrayLiteral("") : value);

    // The loop has no end condition: a pass either throws, returns or, after a 503, goes round
    // again with the same request and body.
    for (int attempt = 0;; ++attempt) {
        ReplyPtr reply;
        if (method == "GET")
            reply.reset(m_transport.get(request));
        else if (method == "POST")
            reply.reset(m_transport.post(request, body));
        else
            reply.reset(m_transport.sendCustomRequest(request, method, body));

        qCDebug(lcNet) << method << urlForLog(url) << "attempt" << attempt + 1 << "body bytes" << body.size();
        co_await reply.get();

        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Without a status no HTTP answer arrived. The reply's error is not what is tested,
        // because Qt also sets it for answers such as 404, which must reach the caller as ordinary
        // responses.
        if (!status.isValid()) {
            const QString error = reply->errorString();
            m_answers[serviceKey(url)].failed(QDateTime::currentDateTime(), stopwatch.elapsed(), error,
                                              requestLine(method, url));
            m_log.sendWarningMessageToPaperTrail(
                QStringLiteral("Error occurred: ") + error + QLatin1Char(' ') + urlForLog(url) + QStringLiteral(" (")
                + QString::number(stopwatch.elapsed()) + QStringLiteral("ms)"));
            // The failure copies what it needs from the reply, which is released as the exception
            // leaves this scope.
            throw transportFailure(*reply, urlForLog(url));
        }

        HttpResponse response;
        response.statusCode = status.toInt();
        response.reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        response.body = reply->readAll();
        qCDebug(lcNet) << method << urlForLog(url) << "->" << response.statusCode << "answer bytes"
                       << response.body.size() << stopwatch.elapsed() << "ms";

        // Attempts 0 and 1 wait and try again; on attempt 2 the test 3 < 3 fails and the 503 is
        // treated like any other answer. The earlier ones reach neither m_answers nor the remote
        // log.
        if (response.statusCode == 503 && attempt + 1 < kMaxAttempts) {
            co_await QCoro::sleepFor(retryDelay(attempt));
            continue;
        }

        m_answers[serviceKey(url)].answered(QDateTime::currentDateTime(), stopwatch.elapsed(), response.statusCode,
                                            response.reasonPhrase, requestLine(method, url));
        // Plain concatenation: URLs and reason phrases may hold "%2F"-like text that arg() would consume.
        m_log.sendInfoMessageToPaperTrail(
            QStringLiteral("Finished: ") + QString::number(response.statusCode) + QLatin1Char(' ')
            + response.reasonPhrase + QLatin1Char(' ') + urlForLog(url) + QStringLiteral(" (")
            + QString::number(stopwatch.elapsed()) + QStringLiteral("ms)"));
        co_return response;
    }
}
