#pragma once

#include "core/network/answer_record.h"
#include "core/network/http_response.h"

#include <QHash>
#include <QString>
#include <QUrl>

#include <chrono>
#include <qcoro/qcorotask.h>

class PaperTrailClient;
class QNetworkAccessManager;

/// The identity one service account sends requests with, and the requests sent with it.
/// Every request writes one log line before it and one after its outcome; a 503 is retried twice
/// (after 500 ms, then 750 ms) and only the last answer is returned. Transport failures are logged
/// and re-thrown unchanged as a `Transport` failure; HTTP statuses are never turned into exceptions here.
class RestClient
{
public:
    /// Requests go out on `transport` and are logged to `log`; both outlive the client.
    RestClient(QNetworkAccessManager &transport, PaperTrailClient &log);
    RestClient(const RestClient &) = delete;
    RestClient &operator=(const RestClient &) = delete;

    void init(const QString &clientName, const QString &accessToken, const QString &user);

    QString accessToken() const { return m_accessToken; }
    /// Swaps the bearer token alone (the login page signs the identity client in with the station's
    /// service account this way, keeping its client name and user).
    void setAccessToken(const QString &accessToken) { m_accessToken = accessToken; }
    QString clientName() const { return m_clientName; }
    QString user() const { return m_user; }

    /// What the service at `service`'s address (scheme, host and port) last answered this client;
    /// empty when it was never asked.
    AnswerRecord answerRecord(const QUrl &service) const { return m_answers.value(serviceKey(service)); }
    /// The address a record is kept under: scheme, host and port, no user, path or query.
    static QString serviceKey(const QUrl &url);

    QCoro::Task<HttpResponse> get(QUrl url, HttpHeaders headers = {});
    QCoro::Task<HttpResponse> post(QUrl url, QByteArray body, HttpHeaders headers = {});
    QCoro::Task<HttpResponse> patch(QUrl url, QByteArray body, HttpHeaders headers);

    /// The transport the station's requests share, with its inactivity time-out set.
    static void configureTransport(QNetworkAccessManager &transport);

    /// The body as it is written to the log: values of "client_secret" and "password" in a form body
    /// are replaced so that no secret reaches the remote log.
    static QString loggedBody(const QByteArray &body);

    /// How long to wait before retry `n` (from 0) after a 503: 500 ms, then half as long again each time.
    static std::chrono::milliseconds retryDelay(int n);

private:
    QCoro::Task<HttpResponse> send(QByteArray method, QUrl url, QByteArray body, HttpHeaders headers);

    QNetworkAccessManager &m_transport;
    PaperTrailClient &m_log;
    QString m_accessToken;
    QString m_clientName;
    QString m_user;
    QHash<QString, AnswerRecord> m_answers;
};
