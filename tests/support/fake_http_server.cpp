/*
 * Answers HTTP requests on a loopback port with prepared responses and records them for the test
 * to inspect. Bytes from a connection are gathered until a request is whole; it is then recorded,
 * matched by method and target, answered and announced through requestReceived. This runs in
 * slots, so the server's thread must keep its event loop going.
 */
#include "fake_http_server.h"

#include <QDateTime>
#include <QTcpSocket>

namespace {

// Requests are split at spaces, so neither part of a received key contains one and two requests
// cannot share a key by accident.
QByteArray key(const QByteArray &method, const QByteArray &target)
{
    return method + ' ' + target;
}

} // namespace

QByteArray RecordedRequest::path() const
{
    const qsizetype q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

QByteArray RecordedRequest::query() const
{
    const qsizetype q = target.indexOf('?');
    // For "/a?x=1" this is "x=1"; "/a" and "/a?" both give an empty result.
    return q < 0 ? QByteArray() : target.mid(q + 1);
}

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    // The first match wins when a header is repeated.
    for (const auto &[n, v] : headers) {
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    }
    return {};
}

QList<QByteArray> RecordedRequest::ownHeaderNames() const
{
    // Entries must be lower case, because names are lowered before the lookup.
    static const QList<QByteArray> transportHeaders{"host", "connection", "content-length",
                                                    "accept-encoding", "accept-language", "user-agent"};
    QList<QByteArray> names;
    for (const auto &[n, v] : headers) {
        if (!transportHeaders.contains(n.toLower()))
            names.append(n);
    }
    return names;
}

FakeHttpServer::FakeHttpServer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &FakeHttpServer::onNewConnection);
}

bool FakeHttpServer::listen()
{
    // Zero point for receivedAtMs in recorded requests.
    m_startedAtMs = QDateTime::currentMSecsSinceEpoch();
    // Port 0 lets the system pick a free port, so baseUrl is meaningful only after this succeeds.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString FakeHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

void FakeHttpServer::respond(const QByteArray &method, const QByteArray &target, const FakeResponse &response)
{
    // Replaces an earlier fixed response for the same key, whereas enqueue adds behind those
    // waiting.
    m_fixed.insert(key(method, target), response);
}

void FakeHttpServer::enqueue(const QByteArray &method, const QByteArray &target, const FakeResponse &response)
{
    m_queued[key(method, target)].enqueue(response);
}

void FakeHttpServer::setFallback(const FakeResponse &response)
{
    m_fallback = response;
}

RecordedRequest FakeHttpServer::lastRequest() const
{
    return m_requests.isEmpty() ? RecordedRequest() : m_requests.last();
}

void FakeHttpServer::clear()
{
    // Listening, open connections and the time base stay as they are.
    m_requests.clear();
    m_fixed.clear();
    m_queued.clear();
    m_fallback = {404, "Not Found", {}};
}

void FakeHttpServer::onNewConnection()
{
    // One signal can stand for several waiting connections, so all are taken.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void FakeHttpServer::serve(QTcpSocket *socket)
{
    // The connection may carry several requests (keep-alive); the unread rest waits in `buffer`.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    for (;;) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            break;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        RecordedRequest request;
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        qsizetype contentLength = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                contentLength = value.toLongLong();
        }
        // With headerEnd 50 and a body of 10, 64 bytes are needed. Nothing has been removed yet,
        // so the headers are parsed again when more data arrives.
        if (buffer.size() < headerEnd + 4 + contentLength)
            break;
        request.body = buffer.mid(headerEnd + 4, contentLength);
        buffer.remove(0, headerEnd + 4 + contentLength);
        request.receivedAtMs = QDateTime::currentMSecsSinceEpoch() - m_startedAtMs;
        // Recorded before the signal, so a slot on requestReceived already finds it in
        // lastRequest.
        m_requests.append(request);

        const FakeResponse response = answerFor(request);
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + response.reason + "\r\n";
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        for (const auto &[name, value] : response.headers)
            out += name + ": " + value + "\r\n";
        out += "Connection: keep-alive\r\n\r\n";
        out += response.body;
        socket->write(out);
        emit requestReceived();
    }
    // Kept on the socket, so connections never mix their partial requests.
    socket->setProperty("buffer", buffer);
}

FakeResponse FakeHttpServer::answerFor(const RecordedRequest &request)
{
    // The full target is tried before the bare path, and within one key a queued response before
    // the fixed one. A fixed answer for "/a?x=1" therefore beats a queued one for "/a", and a
    // drained queue falls back to the fixed answer.
    for (const QByteArray &k : {key(request.method, request.target), key(request.method, request.path())}) {
        auto queued = m_queued.find(k);
        if (queued != m_queued.end() && !queued->isEmpty())
            return queued->dequeue();
        auto fixed = m_fixed.constFind(k);
        if (fixed != m_fixed.constEnd())
            return *fixed;
    }
    return m_fallback;
}
