/*
 * Serves HTTP/1.x over TCP: bytes gathered for each connection become parsed requests, a handler
 * answers them at once or later, and the answer is written back. Incoming data leads to process(),
 * which appends it to the connection's buffer and has takeRequest() cut off one full request at a
 * time. The busy flag holds back the next request until the last one is answered, so answers leave
 * in request order. An entry in m_connections goes when its socket disconnects, so it is looked up
 * again after any step that may have closed the socket.
 */
#include "http_server.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <sys/socket.h>

namespace {

constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
constexpr qsizetype kMaxBodyBytes = 64 * 1024 * 1024;

QByteArray percentDecode(const QByteArray &raw, bool plusIsBlank)
{
    QByteArray bytes = raw;
    // The plus signs are replaced first, so one that was sent as %2B survives: "a+b%2Bc" becomes
    // "a b+c".
    if (plusIsBlank)
        bytes.replace('+', ' ');
    return QByteArray::fromPercentEncoding(bytes);
}

} // namespace

// The first of several equal keys wins. An absent key reads like an empty one; hasQuery() tells
// them apart.
QString HttpRequest::queryValue(const QString &key) const
{
    for (const auto &[k, v] : query)
        if (k == key)
            return v;
    return {};
}

bool HttpRequest::hasQuery(const QString &key) const
{
    for (const auto &pair : query)
        if (pair.first == key)
            return true;
    return false;
}

QStringList HttpRequest::queryValues(const QString &key) const
{
    QStringList values;
    for (const auto &[k, v] : query)
        if (k == key)
            values << v;
    return values;
}

HttpResponse HttpResponse::json(int status, const QByteArray &body)
{
    HttpResponse response;
    response.status = status;
    response.body = body;
    response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")));
    return response;
}

HttpResponse HttpResponse::text(int status, const QByteArray &body, const QByteArray &contentType)
{
    HttpResponse response;
    response.status = status;
    response.body = body;
    response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray(contentType)));
    return response;
}

QByteArray HttpResponse::contentType() const
{
    for (const auto &[name, value] : headers)
        if (name.compare("content-type", Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

HttpServer::HttpServer(HttpHandler handler, QObject *parent)
    : QObject(parent), m_handler(std::move(handler)), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &HttpServer::onNewConnection);
}

// With port 0 the system chooses a free port, which port() then gives.
bool HttpServer::listen(const QHostAddress &address, quint16 port)
{
    return m_server->listen(address, port);
}

quint16 HttpServer::port() const
{
    return m_server->serverPort();
}

QByteArray HttpServer::reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

QStringList HttpServer::splitPath(const QByteArray &rawPath)
{
    QStringList segments;
    // Splitting comes before decoding, so an encoded slash stays inside its segment: "/a%2Fb/c"
    // gives "a/b" and "c".
    const QList<QByteArray> parts = rawPath.split('/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i == 0 && parts[i].isEmpty())
            continue;
        segments << QString::fromUtf8(percentDecode(parts[i], false));
    }
    // "/a/b/" keeps its trailing empty segment: some services route on it.
    return segments;
}

QList<QPair<QString, QString>> HttpServer::parseForm(const QByteArray &form)
{
    QList<QPair<QString, QString>> pairs;
    for (const QByteArray &part : form.split('&')) {
        if (part.isEmpty())
            continue;
        // Only the first equals sign divides: "a=1&b&&c=x=y" gives a with 1, b with an empty value
        // and c with "x=y".
        const qsizetype eq = part.indexOf('=');
        const QByteArray name = eq < 0 ? part : part.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : part.mid(eq + 1);
        pairs.append({QString::fromUtf8(percentDecode(name, true)),
                      QString::fromUtf8(percentDecode(value, true))});
    }
    return pairs;
}

void HttpServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        m_connections.insert(socket, Connection{});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { process(socket); });
        // The socket is deleted later because this runs inside its own signal, and callers further
        // up the stack, such as process(), may still hold the pointer.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_connections.remove(socket);
            socket->deleteLater();
        });
    }
}

// Cuts one whole request from the front of the buffer. False with errorStatus 0 means more bytes
// are needed: nothing has been removed, and the next call parses again from the start. False with
// a status means the request is refused.
bool HttpServer::takeRequest(Connection &connection, HttpRequest *request, int *errorStatus)
{
    *errorStatus = 0;
    QByteArray &buffer = connection.buffer;
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        if (buffer.size() > kMaxHeaderBytes)
            *errorStatus = 413;
        return false;
    }
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.")) {
        *errorStatus = 400;
        return false;
    }
    HttpRequest parsed;
    parsed.method = requestLine[0].toUpper();
    parsed.target = requestLine[1];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        // Repeated headers are joined with a comma. Two Content-Length headers of 5 become "5, 5",
        // which is no number and ends in 400 below.
        if (parsed.headers.contains(name))
            parsed.headers[name] += ", " + value;
        else
            parsed.headers.insert(name, value);
    }
    const bool http10 = requestLine[2] == "HTTP/1.0";
    const QByteArray connectionHeader = parsed.headers.value("connection").toLower();
    // HTTP/1.1 stays open unless close is asked for; 1.0 closes unless keep-alive is.
    connection.closeAfter = connectionHeader.contains("close") || (http10 && !connectionHeader.contains("keep-alive"));

    qsizetype bodyStart = headerEnd + 4;
    QByteArray body;
    if (parsed.headers.value("transfer-encoding").toLower().contains("chunked")) {
        qsizetype pos = bodyStart;
        for (;;) {
            // Each round reads a hexadecimal size line, then that many bytes and a line end. In
            // "5\r\nhello\r\n0\r\n\r\n", counted from bodyStart, the size line ends at 1, the data
            // fills 3 to 7, pos moves to 10, and the zero size there ends the body at 15.
            const qsizetype lineEnd = buffer.indexOf("\r\n", pos);
            if (lineEnd < 0)
                return false;
            bool ok = false;
            const qsizetype size = buffer.mid(pos, lineEnd - pos).split(';').value(0).trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0) {
                *errorStatus = 400;
                return false;
            }
            if (body.size() + size > kMaxBodyBytes) {
                *errorStatus = 413;
                return false;
            }
            if (size == 0) {
                // The search starts at the size line's own CRLF. Without trailers the blank line
                // is found right there; with them, the end of the last one is found and they are
                // skipped unread.
                const qsizetype end = buffer.indexOf("\r\n\r\n", lineEnd);
                if (end < 0 && buffer.mid(lineEnd, 4) != "\r\n\r\n")
                    return false;
                bodyStart = (end < 0 ? lineEnd : end) + 4;
                break;
            }
            if (buffer.size() < lineEnd + 2 + size + 2)
                return false;
            body += buffer.mid(lineEnd + 2, size);
            pos = lineEnd + 2 + size + 2;
        }
        buffer.remove(0, bodyStart);
    } else {
        bool ok = true;
        const QByteArray lengthText = parsed.headers.value("content-length");
        const qsizetype length = lengthText.isEmpty() ? 0 : lengthText.toLongLong(&ok);
        if (!ok || length < 0) {
            *errorStatus = 400;
            return false;
        }
        if (length > kMaxBodyBytes) {
            *errorStatus = 413;
            return false;
        }
        if (buffer.size() < bodyStart + length)
            return false;
        body = buffer.mid(bodyStart, length);
        // Taking out just this request leaves the start of a following one in the buffer for the
        // next round.
        buffer.remove(0, bodyStart + length);
    }
    parsed.body = body;

    const qsizetype question = parsed.target.indexOf('?');
    QByteArray rawPath = question < 0 ? parsed.target : parsed.target.left(question);
    // A target that names scheme and host is reduced to its path, still percent-encoded so that
    // splitPath() can decode it segment by segment.
    if (rawPath.startsWith("http://") || rawPath.startsWith("https://"))
        rawPath = QUrl::fromEncoded(rawPath).path(QUrl::FullyEncoded).toUtf8();
    parsed.rawQuery = question < 0 ? QByteArray() : parsed.target.mid(question + 1);
    parsed.path = QString::fromUtf8(QByteArray::fromPercentEncoding(rawPath));
    parsed.segments = splitPath(rawPath);
    parsed.query = parseForm(parsed.rawQuery);
    *request = std::move(parsed);
    return true;
}

void HttpServer::process(QTcpSocket *socket)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    it->buffer += socket->readAll();
    while (!it->busy) {
        HttpRequest request;
        int errorStatus = 0;
        if (!takeRequest(*it, &request, &errorStatus)) {
            if (errorStatus) {
                HttpResponse response = HttpResponse::json(errorStatus, R"({"message":"Malformed HTTP request"})");
                write(socket, response, false);
            }
            return;
        }
        it->busy = true;
        const bool keepAlive = !it->closeAfter;
        // The handler may answer long after this call, when the socket is gone. The guard then
        // reads as null, and the shared flag makes a second answer do nothing.
        QPointer<QTcpSocket> guard(socket);
        auto answered = std::make_shared<bool>(false);
        m_handler(request, [this, guard, keepAlive, answered](const HttpResponse &response) {
            if (*answered || !guard)
                return;
            *answered = true;
            write(guard, response, keepAlive);
            auto connection = m_connections.find(guard.data());
            if (connection == m_connections.end())
                return;
            connection->busy = false;
            // Requests that waited behind a late answer may get no new readyRead, so they are
            // started from here. The queued call keeps process() from running inside itself when
            // the handler answers at once.
            if (keepAlive && !response.dropConnection && !connection->buffer.isEmpty())
                QMetaObject::invokeMethod(this, [this, guard] { if (guard) process(guard); }, Qt::QueuedConnection);
        });
        // The handler may have answered already and dropped the connection, which removes the
        // entry and leaves the old iterator invalid.
        it = m_connections.find(socket);
        if (it == m_connections.end())
            return;
    }
}

void HttpServer::write(QTcpSocket *socket, const HttpResponse &response, bool keepAlive)
{
    if (response.dropConnection) {
        socket->abort();
        return;
    }
    if (response.resetConnection) {
        resetConnection(socket);
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
                      + reasonPhrase(response.status) + "\r\n";
    bool hasType = false;
    for (const auto &[name, value] : response.headers) {
        if (name.compare("content-type", Qt::CaseInsensitive) == 0)
            hasType = true;
        head += name + ": " + value + "\r\n";
    }
    if (!hasType && !response.body.isEmpty())
        head += "Content-Type: application/octet-stream\r\n";
    // The length is that of the whole body even with cutBody: for 10 bytes the client is promised
    // 10, gets 5 and sees the connection end.
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    head += "\r\n";
    if (response.cutBody) {
        socket->write(head + response.body.left(response.body.size() / 2));
        socket->disconnectFromHost();
        return;
    }
    socket->write(head + response.body);
    // Unlike abort(), disconnectFromHost() first sends what is still queued, so the answer arrives
    // whole.
    if (!keepAlive)
        socket->disconnectFromHost();
}

void HttpServer::resetConnection(QTcpSocket *socket)
{
    // Closing with a zero linger time sends RST instead of FIN: the peer sees "connection reset".
    const linger hard{1, 0};
    ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    // The option has to be set before this, while the descriptor is open; abort() closes at once
    // and drops what is queued.
    socket->abort();
}
