#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QQueue>
#include <QString>
#include <QTcpServer>

/// One request exactly as it arrived on the wire.
struct RecordedRequest {
    QByteArray method;
    /// The request target as sent: path and query, never decoded or normalised.
    QByteArray target;
    /// Header lines in the order they were sent (names as sent).
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    /// Milliseconds since the server started listening.
    qint64 receivedAtMs = 0;

    QByteArray path() const;
    QByteArray query() const;
    /// The value of the first header with this name (case-insensitive), or a null array.
    QByteArray header(const QByteArray &name) const;
    /// Header names in order, without the ones the transport adds on its own
    /// (Host, Connection, Content-Length, Accept-Encoding, Accept-Language, User-Agent).
    QList<QByteArray> ownHeaderNames() const;
};

struct FakeResponse {
    int status = 200;
    QByteArray reason = "OK";
    QByteArray body;
    /// Further header lines (a store's checksum, say), sent in this order after Content-Length.
    QList<QPair<QByteArray, QByteArray>> headers = {};
};

/// A tiny in-process HTTP/1.1 server for service tests: records every request byte for byte and
/// answers from a table keyed by method and target (exact target first, then the path alone).
class FakeHttpServer : public QObject
{
    Q_OBJECT
public:
    explicit FakeHttpServer(QObject *parent = nullptr);

    /// Listens on 127.0.0.1 on a free port; false when it cannot.
    bool listen();
    /// "http://127.0.0.1:<port>", no trailing slash.
    QString baseUrl() const;

    /// The answer for every request to this method and target.
    void respond(const QByteArray &method, const QByteArray &target, const FakeResponse &response);
    /// Answers used once each, in order, before the `respond` answer of the same key.
    void enqueue(const QByteArray &method, const QByteArray &target, const FakeResponse &response);
    /// The answer when nothing matches (404 Not Found, empty body, unless changed; `clear` restores it).
    void setFallback(const FakeResponse &response);

    QList<RecordedRequest> requests() const { return m_requests; }
    RecordedRequest lastRequest() const;
    void clear();

signals:
    void requestReceived();

private:
    void onNewConnection();
    void serve(class QTcpSocket *socket);
    FakeResponse answerFor(const RecordedRequest &request);

    QTcpServer m_server;
    qint64 m_startedAtMs = 0;
    QList<RecordedRequest> m_requests;
    QHash<QByteArray, FakeResponse> m_fixed;
    QHash<QByteArray, QQueue<FakeResponse>> m_queued;
    FakeResponse m_fallback{404, "Not Found", {}};
};
