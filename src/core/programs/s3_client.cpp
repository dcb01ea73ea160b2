/*
 * Lists and downloads objects of an S3 store with signed GET requests. The constructor rejects
 * unusable settings and fixes the Host header; a listing or download then builds its path, has the
 * request signed, waits for the reply and judges the status. Status 0 means no HTTP answer and
 * becomes a transport failure, other values than 200 are turned into an error with the store's own
 * words, and 200 leads on to parsing or to the checksum comparison. A download is joined and
 * hashed on a worker, and its bytes are returned only when the digest equals the one the store
 * announced.
 */
#include "core/programs/s3_client.h"

#include "core/network/reply_ptr.h"
#include "core/network/paper_trail_client.h"
#include "core/network/transport_failure.h"
#include "core/platform/background.h"
#include "core/platform/log_categories.h"
#include "core/base/station_exception.h"

#include <QByteArrayList>
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QXmlStreamReader>
#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace {

// Payload hash of a request without a body. It goes both into a header and into the signature, and
// the two must agree.
const QByteArray kEmptyBodySha256 = QCryptographicHash::hash({}, QCryptographicHash::Sha256).toHex();

// What the transport holds of a download before the station takes it.
constexpr qint64 kDownloadPiece = 256 * 1024;

/// A downloaded body and its SHA-256, both made off the UI thread.
struct Download {
    QByteArray body;
    // The raw digest, not hex or base64, because it is compared with the decoded checksum header.
    QByteArray sha256;
};

// Names the unset settings, joined with commas; an empty result means all five are there. Only the
// host is trimmed, so a host of nothing but spaces counts as unset.
QString describeSettingsProblem(const AwsS3Settings &settings)
{
    QStringList missing;
    if (settings.host.trimmed().isEmpty())
        missing << QStringLiteral("awsS3.host");
    if (settings.bucketId.isEmpty())
        missing << QStringLiteral("awsS3.bucketId");
    if (settings.region.isEmpty())
        missing << QStringLiteral("awsS3.region");
    if (settings.accessKey.isEmpty())
        missing << QStringLiteral("awsS3.accessKey");
    if (settings.secretKey.isEmpty())
        missing << QStringLiteral("awsS3.secretKey");
    return missing.join(QLatin1String(", "));
}

// A host without a scheme gets https, so a bare "host:9000" is read as https on port 9000. Strict
// parsing leaves a malformed address invalid, which the constructor then rejects.
QUrl endpointOf(const QString &host)
{
    const QString trimmed = host.trimmed();
    return QUrl(trimmed.contains(QLatin1String("://")) ? trimmed : QLatin1String("https://") + trimmed,
                QUrl::StrictMode);
}

// Gives 0 when the reply has no status attribute, that is, when no HTTP answer arrived; callers
// rely on this to tell a transport failure from an answer of the store.
int statusOf(const QNetworkReply &reply)
{
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

} // namespace

S3Client::S3Client(const AwsS3Settings &settings, QNetworkAccessManager &transport, PaperTrailClient &log)
    : m_settings(settings)
    , m_transport(transport)
    , m_log(log)
    , m_endpoint(endpointOf(settings.host))
    , m_signer(settings.accessKey, settings.secretKey, settings.region)
{
    const QString missing = describeSettingsProblem(settings);
    if (!missing.isEmpty())
        throw StationException(StationException::Kind::ProgramStore,
                               QStringLiteral("The program store is not configured: %1 not set").arg(missing));
    const QString scheme = m_endpoint.scheme();
    if (!m_endpoint.isValid() || m_endpoint.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw StationException(StationException::Kind::ProgramStore,
                               QStringLiteral("The program store address \"%1\" is not an http(s) URL")
                                   .arg(settings.host));
    // Sent and signed exactly as QNetworkAccessManager would write it: the port only when not the default.
    m_hostHeader = m_endpoint.host(QUrl::FullyEncoded).toUtf8();
    // An IPv6 host comes from QUrl without its brackets; they are put back so that its colons
    // cannot be read as the start of a port.
    if (m_endpoint.host().contains(QLatin1Char(':')))
        m_hostHeader = '[' + m_hostHeader + ']';
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    // port() is -1 when the address names none. With https, 443 is left out and 8443 is appended
    // as ":8443"; with http, 443 is appended too.
    if (m_endpoint.port() != -1 && m_endpoint.port() != defaultPort)
        m_hostHeader += ':' + QByteArray::number(m_endpoint.port());
}

// The bucket is the first path segment, not part of the host name. An empty key gives the bucket's
// own path, which listings use. The result is already percent-encoded and must not be encoded
// again.
QByteArray S3Client::objectPath(const QString &key) const
{
    QByteArray path = '/' + SigV4Signer::uriEncode(m_settings.bucketId.toUtf8(), false);
    if (!key.isEmpty())
        path += '/' + SigV4Signer::uriEncode(key.toUtf8(), true);
    return path;
}

QNetworkRequest S3Client::signedRequest(const QByteArray &encodedPath, const QByteArray &query,
                                        const SigV4Signer::Headers &extraHeaders, const QDateTime &at) const
{
    // The date header comes from the same `at` that is passed to the signer; two separate clock
    // readings could disagree and invalidate the signature.
    SigV4Signer::Headers headers{{"host", m_hostHeader},
                                 {"x-amz-content-sha256", kEmptyBodySha256},
                                 {"x-amz-date", SigV4Signer::amzDate(at)}};
    // Extra headers have to join before signing, since the signature covers this list.
    headers += extraHeaders;
    const SigV4Signer::Signature signature = m_signer.sign({"GET", encodedPath, query, headers, kEmptyBodySha256}, at);

    // A base path in the endpoint URL is kept in front of the bucket.
    QByteArray base = m_endpoint.toEncoded(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash);
    QByteArray target = base + encodedPath;
    if (!query.isEmpty())
        target += '?' + query;
    // Parsed as already encoded, so the percent escapes that were signed are not escaped a second
    // time.
    QNetworkRequest request(QUrl::fromEncoded(target, QUrl::StrictMode));
    // Sends the very list that was signed; a value changed here would no longer fit the signature.
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    request.setRawHeader("Authorization", signature.authorization);
    // The signature is bound to this host and path, so a redirect is not followed: the 3xx status
    // comes back to the caller, which reports it as an error.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

QCoro::Task<QList<S3Object>> S3Client::listObjects(QString prefix) const
{
    // SigV4 wants the query parameters encoded and in name order, which this string already is. No
    // delimiter is sent, so keys at every depth below the prefix are listed.
    const QByteArray query = "list-type=2&prefix=" + SigV4Signer::uriEncode(prefix.toUtf8(), false);
    QNetworkRequest request = signedRequest(objectPath({}), query, {}, QDateTime::currentDateTimeUtc());
    const QString shown = request.url().toString();
    m_log.sendInfoMessageToPaperTrail(QStringLiteral("S3 GET %1").arg(shown));

    ReplyPtr reply(m_transport.get(request));
    co_await reply.get();
    const int status = statusOf(*reply);
    if (status == 0) {
        m_log.sendWarningMessageToPaperTrail(
            QStringLiteral("S3 GET %1 failed: %2").arg(shown, reply->errorString()));
        throw transportFailure(*reply, shown);
    }
    // Read before the status is judged, because an error answer carries its code and message in
    // the body.
    const QByteArray body = reply->readAll();
    qCDebug(lcStore) << "listing" << shown << "->" << status << body.size() << "bytes";
    m_log.sendInfoMessageToPaperTrail(QStringLiteral("S3 GET %1 -> %2").arg(shown, QString::number(status)));
    if (status != 200)
        throw errorFor(QStringLiteral("list the programs in %1")
                           .arg(prefix.isEmpty() ? QStringLiteral("bucket ") + m_settings.bucketId : prefix),
                       status, body);
    co_return parseListing(body);
}

QCoro::Task<QByteArray> S3Client::getObject(QString key, Progress progress) const
{
    // Without this header the store does not send its stored checksum along, and the download
    // would be refused further down.
    QNetworkRequest request = signedRequest(objectPath(key), {}, {{"x-amz-checksum-mode", "ENABLED"}},
                                            QDateTime::currentDateTimeUtc());
    const QString shown = request.url().toString();
    m_log.sendInfoMessageToPaperTrail(QStringLiteral("S3 GET %1").arg(shown));

    ReplyPtr reply(m_transport.get(request));
    if (progress)
        QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(), progress);
    // Taken in small pieces as it arrives: tens of megabytes read or joined at once are copied at
    // once, and that is a frozen screen.
    reply->setReadBufferSize(kDownloadPiece);
    // Shared between this coroutine and the readyRead handler, which both append to it; the order
    // of the pieces is the order of the bytes.
    auto pieces = std::make_shared<QByteArrayList>();
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(),
                     [reply = reply.get(), pieces] { pieces->append(reply->readAll()); });
    co_await reply.get();
    const int status = statusOf(*reply);
    if (status == 0) {
        m_log.sendWarningMessageToPaperTrail(
            QStringLiteral("S3 GET %1 failed: %2").arg(shown, reply->errorString()));
        throw transportFailure(*reply, shown);
    }
    // Takes what arrived after the last readyRead, so the end of the file is not lost.
    pieces->append(reply->readAll());
    // Moved into the worker, so the pieces are also freed there.
    auto assemble = [pieces = std::move(*pieces)] {
        Download download;
        download.body = pieces.join();
        download.sha256 = QCryptographicHash::hash(download.body, QCryptographicHash::Sha256);
        return download;
    };
    // Gone with the station: nothing after this may run once the transport is destroyed.
    const Download download = co_await runInBackground(std::move(assemble), &m_transport);
    const QByteArray &body = download.body;
    m_log.sendInfoMessageToPaperTrail(
        QStringLiteral("S3 GET %1 -> %2 (%3 bytes)").arg(shown, QString::number(status), QString::number(body.size())));
    // Judged before the checksum, so that a refusal such as 403 is reported with the store's
    // reason and not as a missing checksum.
    if (status != 200)
        throw errorFor(QStringLiteral("download %1").arg(key), status, body);

    // Nothing unchecked is ever written or run: no checksum, no program.
    const QByteArray announced = reply->rawHeader("x-amz-checksum-sha256").trimmed();
    if (announced.isEmpty())
        throw StationException(StationException::Kind::ProgramStore,
                               QStringLiteral("Cannot download %1: the program store sent no SHA-256 checksum for it")
                                   .arg(key));
    // Decoding is strict: text with a stray character, such as a trailing "-3", yields no value
    // and is handled like a mismatch.
    const auto expected = QByteArray::fromBase64Encoding(announced, QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray &actual = download.sha256;
    if (!expected || *expected != actual) {
        m_log.sendWarningMessageToPaperTrail(
            QStringLiteral("S3 GET %1: SHA-256 %2 does not match the store's checksum %3")
                .arg(shown, QString::fromLatin1(actual.toBase64()), QString::fromLatin1(announced)));
        throw StationException(StationException::Kind::ProgramStore,
                               QStringLiteral("Cannot install %1: the downloaded file does not match the store's "
                                              "SHA-256 checksum, so nothing was written")
                                   .arg(key));
    }
    co_return body;
}

// Reads the objects in document order and throws rather than return part of a listing.
QList<S3Object> S3Client::parseListing(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("ListBucketResult"))
        throw StationException(StationException::Kind::ProgramStore,
                               QStringLiteral("The program store answered something that is not a listing"));

    QList<S3Object> objects;
    while (reader.readNextStartElement()) {
        if (reader.name() != QLatin1String("Contents")) {
            // An unwanted element must be skipped whole. Otherwise the next read would step inside
            // it, meet its end tag and return false, ending the loop before any following object
            // was read.
            reader.skipCurrentElement();
            continue;
        }
        S3Object object;
        bool hasKey = false;
        QString lastModified;
        // Ends at the closing tag of this Contents element, which leaves the outer loop at the
        // next sibling. The fields may come in any order.
        while (reader.readNextStartElement()) {
            if (reader.name() == QLatin1String("Key")) {
                object.key = reader.readElementText();
                hasKey = true;
            } else if (reader.name() == QLatin1String("LastModified")) {
                lastModified = reader.readElementText();
            } else if (reader.name() == QLatin1String("Size")) {
                object.size = reader.readElementText().toLongLong();
            } else {
                reader.skipCurrentElement();
            }
        }
        // Brings every time to UTC: 10:00 at offset +02:00 becomes 08:00. A missing or malformed
        // time stays invalid and is caught by the next check.
        object.lastModified = QDateTime::fromString(lastModified, Qt::ISODateWithMs).toUTC();
        if (!hasKey || !object.lastModified.isValid())
            throw StationException(StationException::Kind::ProgramStore,
                                   QStringLiteral("The program store's listing has an object without a key or a "
                                                  "valid last-modified time (\"%1\", \"%2\")")
                                       .arg(object.key, lastModified));
        objects.append(object);
    }
    // The loops above stop on a parse error just as they do at the end of the document. Without
    // this check, a body cut off after its third object would pass as a complete listing of three.
    if (reader.hasError())
        throw StationException(StationException::Kind::ProgramStore,
                               QStringLiteral("The program store's listing cannot be read: %1 (line %2)")
                                   .arg(reader.errorString(), QString::number(reader.lineNumber())));
    return objects;
}

// Builds the exception and leaves throwing to the caller. `operation` has to read on from
// "Cannot", for example "download x", giving "Cannot download x: the program store answered 403
// AccessDenied" and then the store's message.
StationException S3Client::errorFor(const QString &operation, int status, const QByteArray &body)
{
    QString code, message;
    QXmlStreamReader reader(body);
    // A body that is empty or not an S3 error document leaves code and message empty, and the text
    // then ends with the status number.
    if (reader.readNextStartElement() && reader.name() == QLatin1String("Error")) {
        while (reader.readNextStartElement()) {
            if (reader.name() == QLatin1String("Code"))
                code = reader.readElementText();
            else if (reader.name() == QLatin1String("Message"))
                message = reader.readElementText();
            else
                reader.skipCurrentElement();
        }
    }
    QString text = QStringLiteral("Cannot %1: the program store answered %2").arg(operation, QString::number(status));
    if (!code.isEmpty())
        text += QLatin1Char(' ') + code;
    if (!message.isEmpty())
        text += QLatin1String(": ") + message;
    return StationException(StationException::Kind::ProgramStore, text);
}
