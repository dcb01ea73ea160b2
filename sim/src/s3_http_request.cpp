/*
 * Cuts HTTP/1.x requests off the front of a byte buffer and answers questions about their headers.
 * take() leaves the buffer untouched until the head and the declared body have both arrived, so a
 * caller can append bytes and call again. Its own length and encoding checks use the same header
 * lookups that keepAlive() relies on.
 */
#include "s3_http_request.h"

namespace {
constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
constexpr qsizetype kMaxBodyBytes = 64 * 1024 * 1024;
} // namespace

// Compares exact bytes, which works because take() stores names in lower case. The first of
// several equal names wins; a missing header and an empty one both give an empty array, and
// hasHeader() tells them apart.
QByteArray S3HttpRequest::header(const QByteArray &lowerName) const
{
    for (const auto &[name, value] : headers) {
        if (name == lowerName)
            return value.trimmed();
    }
    return {};
}

bool S3HttpRequest::hasHeader(const QByteArray &lowerName) const
{
    for (const auto &header : headers) {
        if (header.first == lowerName)
            return true;
    }
    return false;
}

bool S3HttpRequest::keepAlive() const
{
    // With no Connection header, HTTP/1.0 closes and later versions stay open.
    const QByteArray connection = header("connection").toLower();
    if (version == "HTTP/1.0")
        return connection == "keep-alive";
    return connection != "close";
}

S3HttpRequest::Parse S3HttpRequest::take(QByteArray &buffer, S3HttpRequest *out, QByteArray *error)
{
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        if (buffer.size() > kMaxHeaderBytes) {
            *error = "request head too large";
            return Parse::Bad;
        }
        return Parse::Incomplete;
    }
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.")
        || !requestLine[1].startsWith('/')) {
        *error = "malformed request line";
        return Parse::Bad;
    }
    S3HttpRequest request;
    request.method = requestLine[0];
    request.target = requestLine[1];
    request.version = requestLine[2];
    // Only the first '?' splits: "/a?b=1?c" gives path "/a" and query "b=1?c".
    const qsizetype mark = request.target.indexOf('?');
    request.path = mark < 0 ? request.target : request.target.left(mark);
    request.query = mark < 0 ? QByteArray() : request.target.mid(mark + 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Splitting at '\n' leaves a '\r' on every line but the last, since headEnd stops before
        // it.
        const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            *error = "malformed header line";
            return Parse::Bad;
        }
        request.headers.append({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
    }
    if (!request.header("transfer-encoding").isEmpty()) {
        *error = "chunked request bodies are not accepted";
        return Parse::Bad;
    }
    qsizetype length = 0;
    if (request.hasHeader("content-length")) {
        bool ok = false;
        length = request.header("content-length").toLongLong(&ok);
        if (!ok || length < 0 || length > kMaxBodyBytes) {
            *error = "bad Content-Length";
            return Parse::Bad;
        }
    }
    // The 4 covers the blank-line separator: headEnd 100 with Content-Length 20 needs 124 bytes.
    const qsizetype total = headEnd + 4 + length;
    if (buffer.size() < total)
        return Parse::Incomplete;
    request.body = buffer.mid(headEnd + 4, length);
    // Bytes past this request stay in place as the start of the next one.
    buffer.remove(0, total);
    *out = std::move(request);
    return Parse::Done;
}
