/*
 * Serves one in-memory bucket over plain HTTP in the manner of S3, reading only: objects get in
 * through the C++ calls, while requests may list or fetch them. Bytes from a socket gather in a
 * per-connection buffer until a whole request can be taken off. The fault injector then has its
 * say, the signature is checked, and the request goes to the listing or to a single object. Each
 * step hands back a Response value, and one function turns that into bytes on the socket. A buffer
 * entry in m_buffers marks a connection as still being read, so dropping the entry is how reading
 * ends.
 */
#include "s3_store.h"

#include "fault_injector.h"
#include "http_server.h"
#include "s3_http_request.h"
#include "sigv4.h"

#include <QCryptographicHash>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>

namespace {

using Header = QPair<QByteArray, QByteArray>;

// Both the default page size and the cap, so a request for max-keys=5000 gets pages of 1000.
constexpr int kMaxKeysLimit = 1000;
// 900 seconds, applied in both directions: a clock that runs ahead is refused as readily as one
// that lags.
constexpr qint64 kAllowedSkewSeconds = 15 * 60;
constexpr qsizetype kRequestLogLimit = 2000;

// Escapes in a single pass over the input, so an ampersand produced by one replacement is never
// escaped again: "a<b&c" becomes "a&lt;b&amp;c". Surrogate pairs go through the default branch as
// two units and come out intact.
QString xmlEscape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&apos;"); break;
        default: out += c;
        }
    }
    return out;
}

// Only the value is escaped. The name goes in as it is, so callers must pass a fixed, valid tag
// name and never request data.
QString element(const QString &name, const QString &value)
{
    return '<' + name + '>' + xmlEscape(value) + "</" + name + '>';
}

// The trailing Z is a literal in the format, so the conversion to UTC has to come first for it to
// be true.
QString isoMillis(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

// HTTP dates need English day and month names, hence the C locale and not the one of the host. GMT
// is literal text here and relies on the conversion to UTC.
QByteArray httpDate(const QDateTime &time)
{
    return QLocale::c()
        .toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"))
        .toLatin1();
}

// The double quotes belong to the ETag value itself. In the listing they pass through xmlEscape
// and appear as &quot;.
QByteArray etagOf(const QByteArray &body)
{
    return '"' + QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex() + '"';
}

// Statuses outside this list can still occur, because a fault replacement brings its own number;
// they get the neutral phrase, as clients act on the number.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

/// Query items decoded; a repeated name keeps its first value, as S3 does for these parameters.
QMap<QString, QString> decodeQuery(const QByteArray &rawQuery)
{
    QMap<QString, QString> items;
    for (const QByteArray &item : rawQuery.split('&')) {
        // Splitting an empty query yields one empty item, and "a=1&&b=2" has one in the middle;
        // neither may become a parameter with an empty name.
        if (item.isEmpty())
            continue;
        // Only the first '=' separates, so a base64 token ending in "==" keeps its padding. Name
        // and value are decoded after the split, which lets %26 and %3D stand inside a value. A
        // plus sign stays a plus sign, which base64 tokens also depend on.
        const qsizetype eq = item.indexOf('=');
        const QString name = QString::fromUtf8(QByteArray::fromPercentEncoding(eq < 0 ? item : item.left(eq)));
        const QString value = eq < 0 ? QString() : QString::fromUtf8(QByteArray::fromPercentEncoding(item.mid(eq + 1)));
        if (!items.contains(name))
            items.insert(name, value);
    }
    return items;
}

// ORs together the differences of all bytes and looks at the result once at the end, so the
// running time does not tell where the first difference lies. Only a difference in size returns
// early.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

S3Store::S3Store(QString bucket, QString region, QString accessKey, QString secretKey, QObject *parent)
    : QObject(parent)
    , m_bucket(std::move(bucket))
    , m_region(std::move(region))
    , m_accessKey(std::move(accessKey))
    , m_secretKey(std::move(secretKey))
    , m_server(new QTcpServer(this))
{
    // Connected before listen() can be called, so the first client is already picked up.
    connect(m_server, &QTcpServer::newConnection, this, &S3Store::onNewConnection);
}

bool S3Store::listen(const QHostAddress &address, quint16 port)
{
    // Returns false when the address or port cannot be bound. With port 0 the system picks a free
    // one, which port() then reports.
    return m_server->listen(address, port);
}

quint16 S3Store::port() const
{
    return m_server->serverPort();
}

void S3Store::putObject(const QString &key, const QByteArray &body)
{
    putObjectAt(key, body, QDateTime::currentDateTimeUtc());
}

// Leaves body, size and ETag consistent and spoils only the kept SHA-256, so the mismatch shows
// only to a client that asks for the checksum header. The object has to be stored first, since
// putObject replaces the whole entry including its checksum.
void S3Store::putObjectWithWrongChecksum(const QString &key, const QByteArray &body)
{
    putObject(key, body);
    // The explicit length of 9 is needed because the literal starts with a NUL byte. Without it
    // the array would end there and be empty, and the hash would be the correct one.
    m_objects[key].checksumSha256 =
        QCryptographicHash::hash(body + QByteArray("\0tampered", 9), QCryptographicHash::Sha256);
}

void S3Store::putObjectAt(const QString &key, const QByteArray &body, const QDateTime &lastModified)
{
    // The listing shows milliseconds; keeping more would make two reads of one time differ.
    QDateTime stamp = lastModified.toUTC();
    stamp.setMSecsSinceEpoch(stamp.toMSecsSinceEpoch());
    m_objects.insert(key, {body, stamp, QCryptographicHash::hash(body, QCryptographicHash::Sha256)});
}

void S3Store::removeObject(const QString &key)
{
    m_objects.remove(key);
}

// Connections, their buffers and the fault injector are left alone, so a client may stay connected
// across a reset. The clearing must precede the seeding, which stores through the same map.
void S3Store::reset()
{
    m_objects.clear();
    m_requestLog.clear();
    seedPrograms();
}

QStringList S3Store::keys() const
{
    return m_objects.keys();
}

bool S3Store::contains(const QString &key) const
{
    return m_objects.contains(key);
}

// Returns a copy, and for an unknown key a default-constructed Object. Its empty body looks like
// that of a folder marker, so use contains() to tell the two apart.
S3Store::Object S3Store::object(const QString &key) const
{
    return m_objects.value(key);
}

void S3Store::onNewConnection()
{
    // One signal can stand for several waiting connections, so the queue is drained until it
    // returns null.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        // The entry must exist before the first readyRead, because onReadyRead ignores sockets
        // without one.
        m_buffers.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            // This runs inside a signal of the socket itself, so deletion has to wait for the
            // event loop.
            socket->deleteLater();
        });
    }
}

// Handles as many requests as the buffer holds. If one read brings one and a half requests, the
// first is answered, the loop comes round, finds the second incomplete and returns; the next
// readyRead appends the rest and goes on from there.
void S3Store::onReadyRead(QTcpSocket *socket)
{
    // A connection that is closing may still deliver bytes. Its entry is gone by then, and
    // m_buffers[socket] would create a new one and start answering again.
    if (!m_buffers.contains(socket))
        return;
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    for (;;) {
        S3HttpRequest request;
        QByteArray problem;
        const auto state = S3HttpRequest::take(buffer, &request, &problem);
        if (state == S3HttpRequest::Parse::Incomplete)
            return;
        // After a malformed request there is no telling where the next one starts, so the
        // connection is closed. Such a request is neither logged nor announced through
        // requestHandled.
        if (state == S3HttpRequest::Parse::Bad) {
            send(socket, error(400, QStringLiteral("BadRequest"), QString::fromUtf8(problem)), false);
            m_buffers.remove(socket);
            return;
        }
        FaultInjector::Decision fault;
        // The injector sees the decoded path without its query, so a fault cannot be told apart by
        // list parameters such as prefix.
        if (m_faults)
            fault = m_faults->decide(QString::fromUtf8(QByteArray::fromPercentEncoding(request.path)),
                                     FaultInjector::Server::S3);
        if (fault.reset) {
            m_requestLog << QStringLiteral("%1 %2 -> reset").arg(QString::fromLatin1(request.method),
                                                                 QString::fromUtf8(request.target));
            // The entry is dropped before the reset, and the function returns at once, because
            // buffer refers into that entry and must not be touched again.
            m_buffers.remove(socket);
            HttpServer::resetConnection(socket);
            return;
        }
        Response response;
        // A replacement stands in for the whole answer: handle() is not called, so the signature
        // is not checked either. Otherwise a malformed fault touches only 2xx answers, and a
        // refusal keeps its readable error document.
        if (fault.replacement) {
            response.status = fault.replacement->status;
            response.headers = {{"Content-Type", fault.replacement->contentType()}};
            response.body = fault.replacement->body;
        } else {
            response = handle(request);
            if (fault.malformed && response.status >= 200 && response.status < 300)
                response.body = FaultInjector::malform(HttpResponse::text(response.status, response.body)).body;
        }
        response.cut = fault.cut;
        const QString target = QString::fromUtf8(request.target);
        m_requestLog << QStringLiteral("%1 %2 -> %3")
                            .arg(QString::fromLatin1(request.method), target, QString::number(response.status));
        if (m_requestLog.size() > kRequestLogLimit)
            m_requestLog.removeFirst();
        // A cut answer must close the connection, or the client would wait for the announced
        // second half without end.
        const bool keepAlive = request.keepAlive() && !response.cut;
        if (fault.latencyMs > 0) {
            // The client may hang up during the delay, and the socket is then deleted. The guard
            // turns null in that case, while the response is captured by value and outlives this
            // call.
            QPointer<QTcpSocket> guard(socket);
            QTimer::singleShot(fault.latencyMs, this, [this, guard, response, keepAlive] {
                if (guard)
                    send(guard, response, keepAlive);
            });
        } else {
            send(socket, response, keepAlive);
        }
        // Log entry and signal mark the moment the answer was decided. With a latency fault that
        // is before any byte has been sent.
        emit requestHandled(QString::fromLatin1(request.method), target, response.status);
        // Further input on this connection is ignored from here on. Closing may already have
        // removed the entry through the disconnected handler; removing it twice does no harm.
        if (!keepAlive) {
            m_buffers.remove(socket);
            return;
        }
    }
}

void S3Store::send(QTcpSocket *socket, const Response &response, bool keepAlive)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
                      + reasonPhrase(response.status) + "\r\n";
    // A response may bring its own length, as getObject does. The search ignores case so that a
    // second, possibly conflicting Content-Length is never added.
    bool hasLength = false;
    for (const auto &[name, value] : response.headers) {
        head += name + ": " + value + "\r\n";
        hasLength = hasLength || name.compare("Content-Length", Qt::CaseInsensitive) == 0;
    }
    if (!hasLength)
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += "Date: " + httpDate(QDateTime::currentDateTimeUtc()) + "\r\n";
    head += "Server: AmazonS3\r\n";
    head += "x-amz-request-id: " + QUuid::createUuid().toByteArray(QUuid::Id128).left(16).toUpper() + "\r\n";
    head += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    head += "\r\n";
    socket->write(head);
    // Skipping the body for HEAD leaves the announced length as it would be for GET. For a cut
    // answer the headers also name the full size: of a 1000-byte body 500 bytes follow, which the
    // client sees as a broken transfer.
    if (!response.headOnly)
        socket->write(response.cut ? response.body.left(response.body.size() / 2) : response.body);
    // disconnectFromHost lets Qt write out pending data before the socket closes, so the answer
    // just queued is not lost.
    if (!keepAlive)
        socket->disconnectFromHost();
}

// The details follow Code and Message as sibling elements in the order given. Their values are
// escaped, so request data may be passed in them, but their names are used as tags.
S3Store::Response S3Store::error(int status, const QString &code, const QString &message,
                                 const QList<QPair<QString, QString>> &details) const
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error>")
                  + element(QStringLiteral("Code"), code) + element(QStringLiteral("Message"), message);
    for (const auto &[name, value] : details)
        xml += element(name, value);
    xml += element(QStringLiteral("RequestId"), QUuid::createUuid().toString(QUuid::Id128).left(16).toUpper());
    xml += QStringLiteral("</Error>");
    Response response;
    response.status = status;
    response.headers.append(Header("Content-Type", "application/xml"));
    response.body = xml.toUtf8();
    return response;
}

// Checks run from the shape of the header to the signature itself, and the first failure decides
// which error the client sees. A wrong region is thus reported as such and not as a signature
// mismatch, which it would also cause. Nothing returned means the request may go on.
std::optional<S3Store::Response> S3Store::authenticate(const S3HttpRequest &request) const
{
    const QByteArray authorization = request.header("authorization");
    if (authorization.isEmpty())
        return error(403, QStringLiteral("AccessDenied"), QStringLiteral("Access Denied"));

    SigV4::Authorization auth;
    QByteArray problem;
    if (!SigV4::parseAuthorization(authorization, &auth, &problem))
        return error(400, QStringLiteral("AuthorizationHeaderMalformed"),
                     QStringLiteral("The authorization header is malformed; %1").arg(QString::fromUtf8(problem)));
    if (auth.accessKey != m_accessKey.toUtf8())
        return error(403, QStringLiteral("InvalidAccessKeyId"),
                     QStringLiteral("The AWS Access Key Id you provided does not exist in our records."),
                     {{QStringLiteral("AWSAccessKeyId"), QString::fromUtf8(auth.accessKey)}});
    if (auth.service != "s3" || auth.terminator != "aws4_request")
        return error(400, QStringLiteral("AuthorizationHeaderMalformed"),
                     QStringLiteral("The authorization header is malformed; the credential scope must end /s3/aws4_request"));
    if (auth.region != m_region.toUtf8())
        return error(400, QStringLiteral("AuthorizationHeaderMalformed"),
                     QStringLiteral("The authorization header is malformed; the region '%1' is wrong; expecting '%2'")
                         .arg(QString::fromUtf8(auth.region), m_region),
                     {{QStringLiteral("Region"), m_region}});

    const QByteArray amzDate = request.header("x-amz-date");
    QDateTime signedAt = QDateTime::fromString(QString::fromLatin1(amzDate), QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    // The exact size pins the form "20240610T143000Z", 16 characters, so that left(8) below is the
    // date "20240610".
    if (amzDate.size() != 16 || !signedAt.isValid())
        return error(403, QStringLiteral("AccessDenied"),
                     QStringLiteral("AWS authentication requires a valid Date or x-amz-date header"));
    // The quoted Z in the format is mere text, so the parsed time counts as local. This relabels
    // the same clock reading as UTC without shifting it. On a host two hours from UTC the skew
    // would otherwise be off by 7200 seconds, far above the limit of 900.
    signedAt.setTimeZone(QTimeZone::utc());
    // The date in the credential scope goes into the signing key and must agree with the request
    // time: scope 20240610 with x-amz-date 20240611T000001Z is refused, though only moments may
    // lie between them.
    if (auth.dateStamp != amzDate.left(8))
        return error(400, QStringLiteral("AuthorizationHeaderMalformed"),
                     QStringLiteral("The authorization header is malformed; Invalid credential date. Date is not the same as X-Amz-Date."));
    if (qAbs(signedAt.secsTo(QDateTime::currentDateTimeUtc())) > kAllowedSkewSeconds)
        return error(403, QStringLiteral("RequestTimeTooSkewed"),
                     QStringLiteral("The difference between the request time and the current time is too large."),
                     {{QStringLiteral("RequestTime"), QString::fromLatin1(amzDate)},
                      {QStringLiteral("ServerTime"), isoMillis(QDateTime::currentDateTimeUtc())}});

    if (!request.hasHeader("x-amz-content-sha256"))
        return error(400, QStringLiteral("InvalidRequest"),
                     QStringLiteral("Missing required header for this request: x-amz-content-sha256"));
    const QByteArray payloadHash = request.header("x-amz-content-sha256");
    // With UNSIGNED-PAYLOAD the body is not compared with anything, but the word itself still
    // enters the canonical request in place of the hash. For a hash, its form is checked first so
    // that a badly written one is not reported as a body mismatch.
    if (payloadHash != "UNSIGNED-PAYLOAD") {
        static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
        if (!hex.match(QString::fromLatin1(payloadHash)).hasMatch())
            return error(400, QStringLiteral("InvalidArgument"),
                         QStringLiteral("x-amz-content-sha256 must be UNSIGNED-PAYLOAD or the lower-case hex SHA-256 of the body"));
        if (payloadHash != SigV4::sha256Hex(request.body))
            return error(400, QStringLiteral("XAmzContentSHA256Mismatch"),
                         QStringLiteral("The provided 'x-amz-content-sha256' header does not match what was computed."),
                         {{QStringLiteral("ClientComputedContentSHA256"), QString::fromLatin1(payloadHash)},
                          {QStringLiteral("S3ComputedContentSHA256"), QString::fromLatin1(SigV4::sha256Hex(request.body))}});
    }

    // These three must be listed as signed, since a header left out of the list does not influence
    // the signature and could change without notice.
    for (const QByteArray &required : {QByteArray("host"), QByteArray("x-amz-date"), QByteArray("x-amz-content-sha256")}) {
        if (!auth.signedHeaders.contains(required))
            return error(403, QStringLiteral("AccessDenied"),
                         QStringLiteral("There were headers present in the request which were not signed"),
                         {{QStringLiteral("HeadersNotSigned"), QString::fromLatin1(required)}});
    }
    // Any further x-amz- header sent must be covered too. Header names arrive lower-cased from the
    // parser, so a plain prefix test is enough.
    for (const auto &header : request.headers) {
        if (header.first.startsWith("x-amz-") && !auth.signedHeaders.contains(header.first))
            return error(403, QStringLiteral("AccessDenied"),
                         QStringLiteral("There were headers present in the request which were not signed"),
                         {{QStringLiteral("HeadersNotSigned"), QString::fromLatin1(header.first)}});
    }

    // Recomputes the signature from the request as received and the store's own secret. Path and
    // query go in undecoded, because decoding and encoding again could give other bytes than the
    // client signed. Scope values come from the client's header, with region, service and date
    // already checked above.
    const QByteArray canonical = SigV4::canonicalRequest(request.method, request.path, request.query,
                                                         request.headers, auth.signedHeaders, payloadHash);
    const QByteArray toSign = SigV4::stringToSign(
        amzDate, SigV4::credentialScope(auth.dateStamp, auth.region, auth.service), canonical);
    const QByteArray expected = SigV4::signature(m_secretKey.toUtf8(), auth.dateStamp, auth.region,
                                                 auth.service, toSign);
    if (!constantTimeEquals(expected, auth.signature))
        // Like S3, hand back what was signed on this side so a client can find its mistake.
        return error(403, QStringLiteral("SignatureDoesNotMatch"),
                     QStringLiteral("The request signature we calculated does not match the signature you provided. "
                                    "Check your key and signing method."),
                     {{QStringLiteral("AWSAccessKeyId"), QString::fromUtf8(auth.accessKey)},
                      {QStringLiteral("StringToSign"), QString::fromUtf8(toSign)},
                      {QStringLiteral("SignatureProvided"), QString::fromUtf8(auth.signature)},
                      {QStringLiteral("CanonicalRequest"), QString::fromUtf8(canonical)}});
    return std::nullopt;
}

S3Store::Response S3Store::handle(const S3HttpRequest &request)
{
    // Authentication comes before anything is looked up, so a badly signed request for an unknown
    // bucket gets the authentication error and not a 404.
    if (auto refused = authenticate(request))
        return *refused;

    // Path-style: "/bucket", "/bucket/" or "/bucket/key". The key is everything after
    // the bucket's slash, decoded once and otherwise left alone.
    const QByteArray rest = request.path.mid(1);
    // The path is split before decoding, so an encoded slash in the first segment does not end the
    // bucket name. In the key it simply becomes a slash: "/b/linux/apps%2Fx" gives the key
    // "linux/apps/x". Without a second slash the key is empty and the request concerns the bucket.
    const qsizetype slash = rest.indexOf('/');
    const QString bucket = QString::fromUtf8(QByteArray::fromPercentEncoding(slash < 0 ? rest : rest.left(slash)));
    const QString key = slash < 0 ? QString() : QString::fromUtf8(QByteArray::fromPercentEncoding(rest.mid(slash + 1)));

    if (bucket.isEmpty())
        return error(405, QStringLiteral("MethodNotAllowed"),
                     QStringLiteral("This store answers path-style requests for one bucket only."));
    if (bucket != m_bucket)
        return error(404, QStringLiteral("NoSuchBucket"), QStringLiteral("The specified bucket does not exist"),
                     {{QStringLiteral("BucketName"), bucket}});

    const bool isGet = request.method == "GET";
    const bool isHead = request.method == "HEAD";
    if (!isGet && !isHead)
        return error(405, QStringLiteral("MethodNotAllowed"),
                     QStringLiteral("The specified method is not allowed against this resource."),
                     {{QStringLiteral("Method"), QString::fromLatin1(request.method)}});

    // For the bucket itself GET lists, while HEAD only confirms that it exists: the default
    // Response is a 200 with no body.
    if (key.isEmpty()) {
        Response response = isGet ? listObjects(decodeQuery(request.query)) : Response{};
        response.headOnly = isHead;
        return response;
    }
    return getObject(request, key);
}

// Serves both list versions: the same filtering and paging, with different names for the position
// parameter and the continuation fields. A page is built by sorting the matching keys, skipping up
// to the position, folding keys into common prefixes and stopping at the limit.
S3Store::Response S3Store::listObjects(const QMap<QString, QString> &query) const
{
    const bool v2 = query.value(QStringLiteral("list-type")) == QLatin1String("2");
    const QString prefix = query.value(QStringLiteral("prefix"));
    const QString delimiter = query.value(QStringLiteral("delimiter"));
    const QString encodingType = query.value(QStringLiteral("encoding-type"));
    if (!encodingType.isEmpty() && encodingType != QLatin1String("url"))
        return error(400, QStringLiteral("InvalidArgument"), QStringLiteral("Invalid Encoding Method specified in Request"),
                     {{QStringLiteral("ArgumentName"), QStringLiteral("encoding-type")}});
    int maxKeys = kMaxKeysLimit;
    if (query.contains(QStringLiteral("max-keys"))) {
        bool ok = false;
        // "abc", "-1" and an empty value are refused, while a value above the limit is lowered
        // quietly; MaxKeys in the answer shows the lowered number.
        maxKeys = query.value(QStringLiteral("max-keys")).toInt(&ok);
        if (!ok || maxKeys < 0)
            return error(400, QStringLiteral("InvalidArgument"), QStringLiteral("Provided max-keys not an integer or within integer range"),
                         {{QStringLiteral("ArgumentName"), QStringLiteral("max-keys")}});
        maxKeys = std::min(maxKeys, kMaxKeysLimit);
    }
    QString after = v2 ? query.value(QStringLiteral("start-after")) : query.value(QStringLiteral("marker"));
    const QString continuation = query.value(QStringLiteral("continuation-token"));
    // The token is the base64 form of the last entry on the previous page. A client may repeat
    // start-after along with it, so the later of the two positions wins; with start-after "a" and
    // a token for "m" the page continues after "m" and does not start over.
    if (v2 && !continuation.isEmpty()) {
        const auto decoded = QByteArray::fromBase64Encoding(continuation.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return error(400, QStringLiteral("InvalidArgument"), QStringLiteral("The continuation token provided is incorrect"),
                         {{QStringLiteral("ArgumentName"), QStringLiteral("continuation-token")}});
        after = std::max(after, QString::fromUtf8(*decoded));
    }

    // S3 lists in UTF-8 byte order.
    QList<QPair<QByteArray, QString>> ordered;
    for (auto it = m_objects.cbegin(); it != m_objects.cend(); ++it) {
        if (it.key().startsWith(prefix))
            ordered.append({it.key().toUtf8(), it.key()});
    }
    // The map's own order compares UTF-16 units, which differs from byte order beyond U+FFFF:
    // U+1F600 sorts before U+FF5E by its surrogates but after it in UTF-8. The pairs compare by
    // their bytes first.
    std::sort(ordered.begin(), ordered.end());

    const QByteArray afterBytes = after.toUtf8();
    // When the previous page ended on a common prefix, the keys below it sort after that position,
    // and comparing bytes alone would report the same group again. With the position at
    // "linux/apps/Calibrator/", the archive inside that folder is therefore skipped by its prefix.
    const bool afterIsPrefix = !delimiter.isEmpty() && after.endsWith(delimiter);
    QStringList contents, commonPrefixes;
    QString last;
    bool truncated = false;
    for (const auto &[bytes, key] : ordered) {
        if (!after.isEmpty() && (bytes <= afterBytes || (afterIsPrefix && key.startsWith(after))))
            continue;
        QString common;
        if (!delimiter.isEmpty()) {
            // The search starts behind the requested prefix, so its own slashes do not count. With
            // prefix "linux/apps/" and delimiter "/", the key
            // "linux/apps/Scanner/Scanner-1.4.0.zip" folds into "linux/apps/Scanner/", while the
            // marker "linux/apps/" finds no delimiter and is listed as a key.
            const qsizetype at = key.indexOf(delimiter, prefix.size());
            if (at >= 0)
                common = key.left(at + delimiter.size());
        }
        // Keys that share a common prefix are neighbours in sorted order, so comparing with the
        // last one suffices. This must come before the limit check: more members of a group
        // already reported do not make the page truncated.
        if (!common.isEmpty() && !commonPrefixes.isEmpty() && commonPrefixes.last() == common)
            continue;
        // Keys and common prefixes count together. The limit is tested only when another entry is
        // waiting, so a listing of exactly 1000 entries is not marked as truncated.
        if (contents.size() + commonPrefixes.size() >= maxKeys) {
            truncated = true;
            break;
        }
        if (common.isEmpty())
            contents << key;
        else
            commonPrefixes << common;
        // Remembers the last entry reported, be it key or group, because the next page continues
        // after it.
        last = common.isEmpty() ? key : common;
    }

    const bool urlEncoded = encodingType == QLatin1String("url");
    // Escaping covers markup characters only, and XML 1.0 cannot carry most control characters at
    // all; a client that expects such keys asks for url encoding.
    auto shown = [urlEncoded](const QString &value) {
        return urlEncoded ? QString::fromLatin1(SigV4::uriEncode(value.toUtf8(), false)) : value;
    };

    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<ListBucketResult xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">");
    xml += element(QStringLiteral("Name"), m_bucket);
    xml += element(QStringLiteral("Prefix"), shown(prefix));
    if (v2) {
        // Tokens are echoed without url encoding, since the client has to send them back
        // unchanged.
        if (!continuation.isEmpty())
            xml += element(QStringLiteral("ContinuationToken"), continuation);
        if (truncated)
            xml += element(QStringLiteral("NextContinuationToken"), QString::fromLatin1(last.toUtf8().toBase64()));
        if (query.contains(QStringLiteral("start-after")))
            xml += element(QStringLiteral("StartAfter"), shown(query.value(QStringLiteral("start-after"))));
        xml += element(QStringLiteral("KeyCount"), QString::number(contents.size() + commonPrefixes.size()));
    } else {
        xml += element(QStringLiteral("Marker"), shown(query.value(QStringLiteral("marker"))));
        // Without a delimiter a version 1 client continues from the last Key it received. With
        // one, the last entry may be a common prefix, so the position has to be stated.
        if (truncated && !delimiter.isEmpty())
            xml += element(QStringLiteral("NextMarker"), shown(last));
    }
    xml += element(QStringLiteral("MaxKeys"), QString::number(maxKeys));
    if (!delimiter.isEmpty())
        xml += element(QStringLiteral("Delimiter"), shown(delimiter));
    if (urlEncoded)
        xml += element(QStringLiteral("EncodingType"), QStringLiteral("url"));
    xml += element(QStringLiteral("IsTruncated"), truncated ? QStringLiteral("true") : QStringLiteral("false"));
    for (const QString &key : contents) {
        // In a const method this operator returns a copy, which the reference keeps alive for the
        // loop body. The key is sure to exist, as contents was filled from the same map.
        const Object &object = m_objects[key];
        xml += QStringLiteral("<Contents>") + element(QStringLiteral("Key"), shown(key))
               + element(QStringLiteral("LastModified"), isoMillis(object.lastModified))
               + element(QStringLiteral("ETag"), QString::fromLatin1(etagOf(object.body)))
               + element(QStringLiteral("Size"), QString::number(object.body.size()))
               + element(QStringLiteral("StorageClass"), QStringLiteral("STANDARD")) + QStringLiteral("</Contents>");
    }
    for (const QString &common : commonPrefixes)
        xml += QStringLiteral("<CommonPrefixes>") + element(QStringLiteral("Prefix"), shown(common))
               + QStringLiteral("</CommonPrefixes>");
    xml += QStringLiteral("</ListBucketResult>");

    Response response;
    response.headers.append(Header("Content-Type", "application/xml"));
    response.body = xml.toUtf8();
    return response;
}

// GET and HEAD take the same path and build the same headers; only headOnly differs, and send()
// acts on it.
S3Store::Response S3Store::getObject(const S3HttpRequest &request, const QString &key) const
{
    const bool isHead = request.method == "HEAD";
    const auto it = m_objects.constFind(key);
    if (it == m_objects.cend()) {
        Response missing = error(404, QStringLiteral("NoSuchKey"), QStringLiteral("The specified key does not exist."),
                                 {{QStringLiteral("Key"), key}});
        missing.headOnly = isHead;
        return missing;
    }
    Response response;
    response.headOnly = isHead;
    // Keys ending in a slash are folder markers and get the directory type.
    const QByteArray contentType = key.endsWith(QLatin1String(".zip")) ? "application/zip"
                                   : key.endsWith('/')                 ? "application/x-directory"
                                                                       : "application/octet-stream";
    response.headers.append(Header("Content-Type", contentType));
    response.headers.append(Header("Content-Length", QByteArray::number(it->body.size())));
    response.headers.append(Header("Last-Modified", httpDate(it->lastModified)));
    response.headers.append(Header("ETag", etagOf(it->body)));
    response.headers.append(Header("Accept-Ranges", "bytes"));
    // The checksum is sent only on request, as the base64 of the 32 raw digest bytes, 44
    // characters long. It comes from the stored field and is not recomputed from the body, which
    // is what lets a deliberately wrong checksum reach the client.
    if (request.header("x-amz-checksum-mode").compare("ENABLED", Qt::CaseInsensitive) == 0) {
        response.headers.append(Header("x-amz-checksum-sha256", it->checksumSha256.toBase64()));
        response.headers.append(Header("x-amz-checksum-type", "FULL_OBJECT"));
    }
    response.body = it->body;
    return response;
}
