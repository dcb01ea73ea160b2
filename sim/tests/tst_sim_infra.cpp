// The simulator's outside-world stand-ins, exercised the way the station meets
// them: a signed S3 client against the running program store, the log sink and
// the raw printer port over plain TCP, and the phone app's approvals on a real
// RabbitMQ broker.
#include "phone_bus.h"
#include "site_state.h"
#include "wire_variety.h"
#include "sigv4.h"

#include <QSet>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <quazip/quazip.h>
#include <quazip/quazipfileinfo.h>

#include <amqp.h>
#include <amqp_tcp_socket.h>

#include <sys/time.h>

namespace {

constexpr int kWaitMs = 10000;
const QByteArray kRegion = "us-west-1";
const QByteArray kBucket = "quillon-stations";

struct HttpAnswer {
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }
    bool hasHeader(const QByteArray &name) const
    {
        for (const auto &header : headers) {
            if (header.first.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }
    /// The Code of an S3 XML error body.
    QString errorCode() const
    {
        QXmlStreamReader xml(body);
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Code"))
                return xml.readElementText();
        }
        return {};
    }
};

/// One request on its own connection, bytes exactly as given; the answer read to the end.
HttpAnswer exchange(quint16 port, const QByteArray &request)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(kWaitMs))
        return {};
    socket.write(request);
    QByteArray raw;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(kWaitMs))
        raw += socket.readAll();
    raw += socket.readAll();

    HttpAnswer answer;
    const qsizetype headEnd = raw.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return answer;
    const QList<QByteArray> lines = raw.left(headEnd).split('\n');
    answer.status = lines.first().split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        answer.headers.append(qMakePair(QByteArray(line.left(colon).trimmed()), QByteArray(line.mid(colon + 1).trimmed())));
    }
    answer.body = raw.mid(headEnd + 4);
    return answer;
}

QByteArray amzNow()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

/// How a request is spoiled before it is sent, one row of the refusal table each.
enum class Spoil {
    None,
    WrongSecret,
    UnknownAccessKey,
    WrongRegion,
    NoAuthorization,
    UnsignedPayloadHeaderMissing,
    PayloadHashOfOtherBytes,
    UnsignedAmzHeader,
    PathEncodedTwiceWhenSigning,
    QueryChangedAfterSigning,
    StaleDate,
};

struct S3Client {
    quint16 port = 0;
    QByteArray accessKey;
    QByteArray secretKey;

    /// pathAsSent is already percent-encoded; the signer must encode it once more only in
    /// the PathEncodedTwiceWhenSigning row.
    HttpAnswer send(const QByteArray &method, const QByteArray &pathAsSent, const QByteArray &query,
                    SigV4::HeaderList extra = {}, Spoil spoil = Spoil::None,
                    const QByteArray &payloadHash = SigV4::sha256Hex({})) const
    {
        const QByteArray date = spoil == Spoil::StaleDate
                                    ? QDateTime::currentDateTimeUtc().addSecs(-3600).toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1()
                                    : amzNow();
        SigV4::HeaderList headers{{"host", "127.0.0.1:" + QByteArray::number(port)}, {"x-amz-date", date}};
        if (spoil != Spoil::UnsignedPayloadHeaderMissing)
            headers.append(qMakePair(QByteArray("x-amz-content-sha256"), QByteArray(spoil == Spoil::PayloadHashOfOtherBytes ? SigV4::sha256Hex("other") : payloadHash)));
        SigV4::HeaderList signedHeaders = headers;
        signedHeaders += extra;

        const QByteArray signPath = spoil == Spoil::PathEncodedTwiceWhenSigning
                                        ? SigV4::uriEncode(pathAsSent, false)
                                        : pathAsSent;
        const QByteArray signSecret = spoil == Spoil::WrongSecret ? secretKey + "x" : secretKey;
        const QByteArray signKey = spoil == Spoil::UnknownAccessKey ? "AKIANOTKNOWNHERE0000" : accessKey;
        const QByteArray signRegion = spoil == Spoil::WrongRegion ? "us-east-1" : kRegion;
        const auto signedRequest = SigV4::signRequest(method, signPath, query, signedHeaders, payloadHash,
                                                      signKey, signSecret, signRegion, "s3", date);

        QByteArray sentQuery = spoil == Spoil::QueryChangedAfterSigning ? query + "&max-keys=1" : query;
        QByteArray request = method + ' ' + pathAsSent + (sentQuery.isEmpty() ? "" : "?" + sentQuery) + " HTTP/1.1\r\n";
        for (const auto &[name, value] : headers)
            request += name + ": " + value + "\r\n";
        for (const auto &[name, value] : extra)
            request += name + ": " + value + "\r\n";
        if (spoil == Spoil::UnsignedAmzHeader)
            request += "x-amz-checksum-mode: ENABLED\r\n";
        if (spoil != Spoil::NoAuthorization)
            request += "Authorization: " + signedRequest.authorization + "\r\n";
        request += "Connection: close\r\n\r\n";
        return exchange(port, request);
    }
};

struct Listing {
    QString name, prefix;
    int keyCount = -1;
    bool truncated = true;
    QStringList keys, lastModified, etags;
};

Listing parseListing(const QByteArray &xmlText)
{
    Listing listing;
    QXmlStreamReader xml(xmlText);
    QString current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto tag = xml.name();
        if (tag == QLatin1String("Name"))
            listing.name = xml.readElementText();
        else if (tag == QLatin1String("Prefix"))
            listing.prefix = xml.readElementText();
        else if (tag == QLatin1String("KeyCount"))
            listing.keyCount = xml.readElementText().toInt();
        else if (tag == QLatin1String("IsTruncated"))
            listing.truncated = xml.readElementText() == QLatin1String("true");
        else if (tag == QLatin1String("Key"))
            listing.keys << xml.readElementText();
        else if (tag == QLatin1String("LastModified"))
            listing.lastModified << xml.readElementText();
        else if (tag == QLatin1String("ETag"))
            listing.etags << xml.readElementText();
    }
    return listing;
}

QByteArray getJson(quint16 httpPort, const QByteArray &path)
{
    return exchange(httpPort, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n").body;
}

void sendAndClose(quint16 port, const QByteArray &bytes)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY2(socket.waitForConnected(kWaitMs), qPrintable(socket.errorString()));
    socket.write(bytes);
    QVERIFY(socket.waitForBytesWritten(kWaitMs));
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        QVERIFY(socket.waitForDisconnected(kWaitMs));
}

/// A consumer on the broker bound to the phone app's keys, read with rabbitmq-c.
class BrokerProbe
{
public:
    ~BrokerProbe()
    {
        if (m_state) {
            amqp_channel_close(m_state, 1, AMQP_REPLY_SUCCESS);
            amqp_connection_close(m_state, AMQP_REPLY_SUCCESS);
            amqp_destroy_connection(m_state);
        }
    }

    QString open(const PhoneBus::Settings &settings, const QByteArray &bindingKey)
    {
        m_state = amqp_new_connection();
        amqp_socket_t *socket = amqp_tcp_socket_new(m_state);
        timeval timeout{5, 0};
        if (amqp_socket_open_noblock(socket, settings.host.toUtf8().constData(), settings.port, &timeout) != AMQP_STATUS_OK)
            return QStringLiteral("cannot connect");
        if (amqp_login(m_state, settings.vhost.toUtf8().constData(), 0, AMQP_DEFAULT_FRAME_SIZE, 0,
                       AMQP_SASL_METHOD_PLAIN, settings.user.toUtf8().constData(), settings.password.toUtf8().constData())
                .reply_type != AMQP_RESPONSE_NORMAL)
            return QStringLiteral("login refused");
        amqp_channel_open(m_state, 1);
        if (amqp_get_rpc_reply(m_state).reply_type != AMQP_RESPONSE_NORMAL)
            return QStringLiteral("cannot open a channel");
        const QByteArray exchange = settings.exchange.toUtf8();
        amqp_exchange_declare(m_state, 1, amqp_cstring_bytes(exchange.constData()), amqp_cstring_bytes("topic"), 0, 1, 0, 0, amqp_empty_table);
        if (amqp_get_rpc_reply(m_state).reply_type != AMQP_RESPONSE_NORMAL)
            return QStringLiteral("cannot declare the exchange");
        amqp_queue_declare_ok_t *queue = amqp_queue_declare(m_state, 1, amqp_empty_bytes, 0, 0, 1, 1, amqp_empty_table);
        if (!queue)
            return QStringLiteral("cannot declare a queue");
        const amqp_bytes_t name = amqp_bytes_malloc_dup(queue->queue);
        amqp_queue_bind(m_state, 1, name, amqp_cstring_bytes(exchange.constData()), amqp_cstring_bytes(bindingKey.constData()), amqp_empty_table);
        amqp_basic_consume(m_state, 1, name, amqp_empty_bytes, 0, 1, 1, amqp_empty_table);
        amqp_bytes_free(name);
        if (amqp_get_rpc_reply(m_state).reply_type != AMQP_RESPONSE_NORMAL)
            return QStringLiteral("cannot bind or consume");
        return {};
    }

    /// The next delivery's routing key and body, or nothing within a few seconds.
    std::optional<QPair<QByteArray, QByteArray>> next()
    {
        amqp_maybe_release_buffers(m_state);
        amqp_envelope_t envelope;
        timeval timeout{5, 0};
        if (amqp_consume_message(m_state, &envelope, &timeout, 0).reply_type != AMQP_RESPONSE_NORMAL)
            return std::nullopt;
        QPair<QByteArray, QByteArray> message{
            QByteArray(static_cast<const char *>(envelope.routing_key.bytes), qsizetype(envelope.routing_key.len)),
            QByteArray(static_cast<const char *>(envelope.message.body.bytes), qsizetype(envelope.message.body.len))};
        amqp_destroy_envelope(&envelope);
        return message;
    }

private:
    amqp_connection_state_t m_state = nullptr;
};

} // namespace

class TestSimInfra : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void signerMatchesKnownAnswers_data();
    void signerMatchesKnownAnswers();

    void listingShowsOnePlatformsFolder_data();
    void listingShowsOnePlatformsFolder();
    void downloadCarriesTheKeptChecksum_data();
    void downloadCarriesTheKeptChecksum();
    void archivedProgramStaysStartable();
    void refusedRequests_data();
    void refusedRequests();

    void logLineReachesTheControlApi();
    void rawJobReachesTheControlApi();
    void jammedPrinterPrintsNothing();

    void dateFormsKeepTheInstant();

    void approvalArrivesOnTheBroker_data();
    void approvalArrivesOnTheBroker();
    void deadBrokerGivesAClearError();

private:
    QProcess m_sim;
    QTemporaryDir m_dir;
    QJsonObject m_ready;
    S3Client m_s3;
};

void TestSimInfra::initTestCase()
{
    const QString simPath = qEnvironmentVariable("QUILLON_SIM");
    QVERIFY2(!simPath.isEmpty() && QFile::exists(simPath),
             "site simulator missing: QUILLON_SIM must name the quillon-site-sim binary");
    QVERIFY(m_dir.isValid());
    const QString configPath = m_dir.filePath(QStringLiteral("deployment.json"));
    m_sim.setProgram(simPath);
    m_sim.setArguments({QStringLiteral("--write-config"), configPath});
    m_sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_sim.start();
    QVERIFY2(m_sim.waitForStarted(kWaitMs), qPrintable("site simulator did not start: " + m_sim.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(m_sim.canReadLine() || m_sim.state() != QProcess::Running, 30000);
    const QByteArray line = m_sim.readLine().trimmed();
    QVERIFY2(line.startsWith("READY "), line.constData());
    m_ready = QJsonDocument::fromJson(line.mid(6)).object();
    QVERIFY2(m_ready.value(QStringLiteral("s3")).toInt() > 0, line.constData());

    QFile configFile(configPath);
    QVERIFY2(configFile.open(QIODevice::ReadOnly), "the simulator wrote no deployment config");
    const QJsonObject s3 = QJsonDocument::fromJson(configFile.readAll()).object().value(QStringLiteral("awsS3")).toObject();
    m_s3.port = quint16(m_ready.value(QStringLiteral("s3")).toInt());
    m_s3.accessKey = s3.value(QStringLiteral("accessKey")).toString().toUtf8();
    m_s3.secretKey = s3.value(QStringLiteral("secretKey")).toString().toUtf8();
    QVERIFY2(!m_s3.accessKey.isEmpty() && !m_s3.secretKey.isEmpty(), "deployment config has no S3 keys");
    QCOMPARE(s3.value(QStringLiteral("endpoint")).toString(),
             QStringLiteral("http://127.0.0.1:%1").arg(m_s3.port));
}

void TestSimInfra::cleanupTestCase()
{
    if (m_sim.state() == QProcess::Running) {
        m_sim.terminate();
        if (!m_sim.waitForFinished(kWaitMs))
            m_sim.kill();
    }
}

// Amazon's own examples (bucket examplebucket, 24 May 2013): a signer that
// matches them is a fair judge of the station's signer.
void TestSimInfra::signerMatchesKnownAnswers_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<SigV4::HeaderList>("headers");
    QTest::addColumn<QByteArray>("canonicalQuery");
    QTest::addColumn<QByteArray>("canonicalRequestSha256");
    QTest::addColumn<QByteArray>("signedHeaders");
    QTest::addColumn<QByteArray>("signature");

    const QByteArray host = "examplebucket.s3.amazonaws.com";
    const QByteArray emptyHash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    const QByteArray date = "20130524T000000Z";
    QTest::addRow("GET /test.txt with Range")
        << QByteArray("/test.txt") << QByteArray()
        << SigV4::HeaderList{{"Host", host}, {"Range", "bytes=0-9"}, {"x-amz-content-sha256", emptyHash}, {"x-amz-date", date}}
        << QByteArray() << QByteArray("7344ae5b7ee6c3e7e6b0fe0640412a37625d1fbfff95c48bbb2dc43964946972")
        << QByteArray("host;range;x-amz-content-sha256;x-amz-date")
        << QByteArray("f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41");
    QTest::addRow("listing, query given out of order")
        << QByteArray("/") << QByteArray("prefix=J&max-keys=2")
        << SigV4::HeaderList{{"host", host}, {"x-amz-content-sha256", emptyHash}, {"x-amz-date", date}}
        << QByteArray("max-keys=2&prefix=J") << QByteArray()
        << QByteArray("host;x-amz-content-sha256;x-amz-date")
        << QByteArray("34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7");
    QTest::addRow("query key without a value")
        << QByteArray("/") << QByteArray("lifecycle")
        << SigV4::HeaderList{{"host", host}, {"x-amz-content-sha256", emptyHash}, {"x-amz-date", date}}
        << QByteArray("lifecycle=") << QByteArray()
        << QByteArray("host;x-amz-content-sha256;x-amz-date")
        << QByteArray("fea454ca298b7da1c68078a5d1bdbfbbe0d65c699e0f91ac7a200a0136783543");
}

void TestSimInfra::signerMatchesKnownAnswers()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, query);
    QFETCH(SigV4::HeaderList, headers);
    QFETCH(QByteArray, canonicalQuery);
    QFETCH(QByteArray, canonicalRequestSha256);
    QFETCH(QByteArray, signedHeaders);
    QFETCH(QByteArray, signature);

    const auto result = SigV4::signRequest("GET", path, query, headers, SigV4::sha256Hex({}),
                                           "AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY",
                                           "us-east-1", "s3", "20130524T000000Z");
    QCOMPARE(SigV4::canonicalQuery(query), canonicalQuery);
    if (!canonicalRequestSha256.isEmpty())
        QCOMPARE(SigV4::sha256Hex(result.canonicalRequest), canonicalRequestSha256);
    QCOMPARE(result.signedHeaders, signedHeaders);
    QCOMPARE(result.signature, signature);
    QCOMPARE(result.authorization,
             "AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request,SignedHeaders="
                 + signedHeaders + ",Signature=" + signature);
}

void TestSimInfra::listingShowsOnePlatformsFolder_data()
{
    QTest::addColumn<QByteArray>("prefix");
    QTest::addColumn<QString>("mustHold");
    QTest::addColumn<QString>("otherPlatform");

    QTest::addRow("linux apps") << QByteArray("linux/apps/") << QStringLiteral("linux/apps/Scanner/Scanner-1.5.0.zip") << QStringLiteral("windows/");
    QTest::addRow("linux utils") << QByteArray("linux/utils/") << QStringLiteral("linux/utils/AnyDesk/AnyDesk-7.1.0.zip") << QStringLiteral("windows/");
    QTest::addRow("windows apps") << QByteArray("windows/apps/") << QStringLiteral("windows/apps/Scanner/Scanner-1.5.0.zip") << QStringLiteral("linux/");
}

void TestSimInfra::listingShowsOnePlatformsFolder()
{
    QFETCH(QByteArray, prefix);
    QFETCH(QString, mustHold);
    QFETCH(QString, otherPlatform);

    // The prefix travels encoded ("/" as %2F), as SDKs send it.
    const QByteArray query = "list-type=2&prefix=" + SigV4::uriEncode(prefix, true);
    const HttpAnswer answer = m_s3.send("GET", "/" + kBucket, query);
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.header("Content-Type"), QByteArray("application/xml"));

    const Listing listing = parseListing(answer.body);
    QCOMPARE(listing.name, QString::fromLatin1(kBucket));
    QCOMPARE(listing.prefix, QString::fromLatin1(prefix));
    QCOMPARE(listing.keyCount, listing.keys.size());
    QVERIFY(!listing.truncated);
    QVERIFY2(listing.keys.contains(mustHold), qPrintable(listing.keys.join(' ')));
    QVERIFY(listing.keys.contains(QString::fromLatin1(prefix))); // the folder marker is listed too
    QStringList sorted = listing.keys;
    sorted.sort();
    QCOMPARE(listing.keys, sorted);
    for (const QString &key : listing.keys) {
        QVERIFY2(key.startsWith(QString::fromLatin1(prefix)) && !key.startsWith(otherPlatform), qPrintable(key));
    }
    static const QRegularExpression isoWithMillis(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"));
    for (const QString &time : listing.lastModified)
        QVERIFY2(isoWithMillis.match(time).hasMatch(), qPrintable(time));
    for (const QString &etag : listing.etags)
        QVERIFY2(etag.startsWith('"') && etag.endsWith('"') && etag.size() == 34, qPrintable(etag));
}

void TestSimInfra::downloadCarriesTheKeptChecksum_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<bool>("askForChecksum");
    QTest::addColumn<bool>("checksumMatchesBody");

    QTest::addRow("asked, sound object") << QByteArray("linux/apps/Scanner/Scanner-1.5.0.zip") << true << true;
    QTest::addRow("asked, object kept with a wrong checksum") << QByteArray("linux/apps/ShiftReport/ShiftReport-1.0.0.zip") << true << false;
    QTest::addRow("not asked") << QByteArray("linux/apps/Scanner/Scanner-1.5.0.zip") << false << true;
}

void TestSimInfra::downloadCarriesTheKeptChecksum()
{
    QFETCH(QByteArray, key);
    QFETCH(bool, askForChecksum);
    QFETCH(bool, checksumMatchesBody);

    SigV4::HeaderList extra;
    if (askForChecksum)
        extra.append(qMakePair(QByteArray("x-amz-checksum-mode"), QByteArray("ENABLED")));
    const HttpAnswer answer = m_s3.send("GET", "/" + kBucket + "/" + SigV4::uriEncode(key, false), {}, extra);
    QCOMPARE(answer.status, 200);
    QVERIFY(!answer.body.isEmpty());
    QCOMPARE(answer.header("Content-Length").toLongLong(), answer.body.size());
    QCOMPARE(answer.header("ETag"), '"' + QCryptographicHash::hash(answer.body, QCryptographicHash::Md5).toHex() + '"');

    if (!askForChecksum) {
        QVERIFY(!answer.hasHeader("x-amz-checksum-sha256"));
        return;
    }
    const QByteArray kept = answer.header("x-amz-checksum-sha256");
    const QByteArray actual = QCryptographicHash::hash(answer.body, QCryptographicHash::Sha256).toBase64();
    QCOMPARE(kept.size(), 44);
    QCOMPARE(kept == actual, checksumMatchesBody);

    // HEAD tells the same without the body.
    const HttpAnswer head = m_s3.send("HEAD", "/" + kBucket + "/" + SigV4::uriEncode(key, false), {}, extra);
    QCOMPARE(head.status, 200);
    QVERIFY(head.body.isEmpty());
    QCOMPARE(head.header("x-amz-checksum-sha256"), kept);
    QCOMPARE(head.header("Content-Length").toLongLong(), answer.body.size());
}

void TestSimInfra::archivedProgramStaysStartable()
{
    const HttpAnswer answer = m_s3.send("GET", "/" + kBucket + "/linux/apps/PressProxy/PressProxy-2.3.1.zip", {});
    QCOMPARE(answer.status, 200);
    QByteArray bytes = answer.body;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    QVERIFY(zip.open(QuaZip::mdUnzip));
    QHash<QString, QuaZipFileInfo64> entries;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        QVERIFY(zip.getCurrentFileInfo(&info));
        entries.insert(info.name, info);
    }
    QVERIFY2(entries.contains(QStringLiteral("bin/PressProxy.exe")), qPrintable(entries.keys().join(' ')));
    QVERIFY(entries.contains(QStringLiteral("appsettings.Production.json")));
    const QuaZipFileInfo64 program = entries.value(QStringLiteral("bin/PressProxy.exe"));
    QCOMPARE(program.versionCreated >> 8, 3); // made on Unix, so unpackers read the mode bits
    QVERIFY2((program.externalAttr >> 16) & 0100, "the program is not stored as executable");
    QVERIFY(!((entries.value(QStringLiteral("appsettings.Production.json")).externalAttr >> 16) & 0100));
}

void TestSimInfra::refusedRequests_data()
{
    QTest::addColumn<int>("spoil");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");

    const QByteArray object = "/" + kBucket + "/linux/apps/Scanner/Scanner-1.5.0.zip";
    QTest::addRow("sound request") << int(Spoil::None) << object << 200 << QString();
    QTest::addRow("wrong secret") << int(Spoil::WrongSecret) << object << 403 << QStringLiteral("SignatureDoesNotMatch");
    QTest::addRow("unknown access key") << int(Spoil::UnknownAccessKey) << object << 403 << QStringLiteral("InvalidAccessKeyId");
    QTest::addRow("signed for another region") << int(Spoil::WrongRegion) << object << 400 << QStringLiteral("AuthorizationHeaderMalformed");
    QTest::addRow("no signature at all") << int(Spoil::NoAuthorization) << object << 403 << QStringLiteral("AccessDenied");
    QTest::addRow("no x-amz-content-sha256") << int(Spoil::UnsignedPayloadHeaderMissing) << object << 400 << QStringLiteral("InvalidRequest");
    QTest::addRow("payload hash of other bytes") << int(Spoil::PayloadHashOfOtherBytes) << object << 400 << QStringLiteral("XAmzContentSHA256Mismatch");
    QTest::addRow("x-amz header left unsigned") << int(Spoil::UnsignedAmzHeader) << object << 403 << QStringLiteral("AccessDenied");
    QTest::addRow("query changed after signing") << int(Spoil::QueryChangedAfterSigning) << QByteArray("/" + kBucket) << 403 << QStringLiteral("SignatureDoesNotMatch");
    QTest::addRow("signed an hour ago") << int(Spoil::StaleDate) << object << 403 << QStringLiteral("RequestTimeTooSkewed");
    // A key with a blank: sent as %20; a signer that encodes the sent path again signs %2520.
    QTest::addRow("path encoded twice for signing") << int(Spoil::PathEncodedTwiceWhenSigning)
                                                    << QByteArray("/" + kBucket + "/linux/apps/No%20Such/x.zip") << 403 << QStringLiteral("SignatureDoesNotMatch");
    QTest::addRow("path encoded once, key absent") << int(Spoil::None)
                                                   << QByteArray("/" + kBucket + "/linux/apps/No%20Such/x.zip") << 404 << QStringLiteral("NoSuchKey");
    // The store takes the path as sent: a dot segment names another key, not the same one.
    QTest::addRow("dot segment is not normalised away") << int(Spoil::None)
                                                        << QByteArray("/" + kBucket + "/linux/apps/./Scanner/Scanner-1.5.0.zip") << 404 << QStringLiteral("NoSuchKey");
    QTest::addRow("other bucket") << int(Spoil::None) << QByteArray("/other-bucket/x") << 404 << QStringLiteral("NoSuchBucket");
}

void TestSimInfra::refusedRequests()
{
    QFETCH(int, spoil);
    QFETCH(QByteArray, path);
    QFETCH(int, status);
    QFETCH(QString, code);

    const QByteArray query = path == "/" + kBucket ? QByteArray("list-type=2&prefix=linux%2Fapps%2F") : QByteArray();
    const HttpAnswer answer = m_s3.send("GET", path, query, {}, Spoil(spoil));
    QVERIFY2(answer.status == status, answer.body.constData());
    if (!code.isEmpty()) {
        QCOMPARE(answer.errorCode(), code);
        QVERIFY(!answer.hasHeader("x-amz-checksum-sha256"));
    }
}

void TestSimInfra::logLineReachesTheControlApi()
{
    const quint16 logPort = quint16(m_ready.value(QStringLiteral("log")).toInt());
    const quint16 httpPort = quint16(m_ready.value(QStringLiteral("http")).toInt());
    QVERIFY(logPort > 0 && httpPort > 0);
    const QString line = QStringLiteral("2024-06-10T14:30:00 quillon-station lv-ann@example.com INFO | scanned ÄB-1 %1")
                             .arg(QDateTime::currentMSecsSinceEpoch());
    sendAndClose(logPort, line.toUtf8() + "\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(QJsonDocument::fromJson(getJson(httpPort, "/_sim/log-lines")).array().contains(line), kWaitMs);
}

void TestSimInfra::rawJobReachesTheControlApi()
{
    const quint16 printerPort = quint16(m_ready.value(QStringLiteral("printer")).toInt());
    const quint16 httpPort = quint16(m_ready.value(QStringLiteral("http")).toInt());
    QVERIFY(printerPort > 0 && httpPort > 0);
    const QByteArray job = "^XA^FO50,50^A0N,40,40^FDBox " + QByteArray::number(QDateTime::currentMSecsSinceEpoch())
                           + "^FS^XZ" + QByteArray("\r\n\x00\xff", 4);
    sendAndClose(printerPort, job);
    auto jobReceived = [&] {
        for (const QJsonValue &entry : QJsonDocument::fromJson(getJson(httpPort, "/_sim/print-jobs?detail=1")).array()) {
            const QJsonObject object = entry.toObject();
            if (QByteArray::fromBase64(object.value(QStringLiteral("data")).toString().toLatin1()) == job)
                return object.value(QStringLiteral("via")).toString() == QLatin1String("raw-port");
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(jobReceived(), kWaitMs);
}

void TestSimInfra::jammedPrinterPrintsNothing()
{
    const quint16 printerPort = quint16(m_ready.value(QStringLiteral("printer")).toInt());
    const quint16 httpPort = quint16(m_ready.value(QStringLiteral("http")).toInt());
    const auto setMode = [httpPort](const QByteArray &mode) {
        const QByteArray body = "{\"mode\":\"" + mode + "\"}";
        return exchange(httpPort, "POST /_sim/printer-port HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                  "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    };
    const auto jobs = [httpPort] {
        QList<QByteArray> found;
        for (const QJsonValue &entry : QJsonDocument::fromJson(getJson(httpPort, "/_sim/print-jobs")).array())
            found << QByteArray::fromBase64(entry.toString().toLatin1());
        return found;
    };
    const QByteArray stamp = QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    QCOMPARE(setMode("jam").body, QByteArray(R"({"mode":"jam"})"));
    // The printer takes the connection (as CUPS sees it) and prints nothing, even once the sender gives up.
    sendAndClose(printerPort, "^XA^FDjammed " + stamp + "^FS^XZ");
    QCOMPARE(setMode("normal").body, QByteArray(R"({"mode":"normal"})"));
    const QByteArray next = "^XA^FDnext " + stamp + "^FS^XZ";
    sendAndClose(printerPort, next);
    QTRY_VERIFY_WITH_TIMEOUT(jobs().contains(next), kWaitMs);
    for (const QByteArray &job : jobs())
        QVERIFY2(!job.contains("jammed " + stamp), job.constData());
    QCOMPARE(setMode("stuck").status, 400);
}

void TestSimInfra::dateFormsKeepTheInstant()
{
    // Every form the wire allows turns up, and each reads back as the same instant (to the second
    // for the forms without a fraction).
    QSet<QString> shapes;
    const QDateTime start = QDateTime::fromString(QStringLiteral("2026-03-05T14:30:00.250Z"), Qt::ISODateWithMs);
    for (int minute = 0; minute < 40; ++minute) {
        const QDateTime instant = start.addSecs(minute * 61);
        const std::string written = SiteState::isoTime(instant);
        const QString varied = QString::fromStdString(WireVariety::dateForm(written));
        QString readable = varied;
        readable[10] = QLatin1Char('T');
        const QDateTime read = QDateTime::fromString(readable, Qt::ISODateWithMs);
        QCOMPARE(read, varied.contains('.') ? instant : instant.addMSecs(-instant.time().msec()));
        shapes.insert(QStringLiteral("%1%2%3")
                          .arg(varied[10] == QLatin1Char(' ') ? "blank" : "T", varied.contains('.') ? "+fraction" : "",
                               varied.endsWith('Z') ? "+zone" : ""));
    }
    QCOMPARE(shapes, (QSet<QString>{"blank+fraction+zone", "T+zone", "T+fraction", "blank"}));
    QCOMPARE(WireVariety::dateForm("Business Cards"), std::string("Business Cards"));
}

void TestSimInfra::approvalArrivesOnTheBroker_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QByteArray>("routingKey");
    QTest::addColumn<bool>("bodyHasLocation");

    QTest::addRow("LV") << QStringLiteral("LV") << QByteArray("tx.lv.quillon-mobile.auth") << true;
    QTest::addRow("KY2 shares KY's key") << QStringLiteral("KY2") << QByteArray("tx.ky.quillon-mobile.auth") << true;
    QTest::addRow("no location") << QString() << QByteArray("tx.quillon-mobile.auth") << false;
    // Only the exact code shares KY's keys, as the station maps it.
    QTest::addRow("ky2 keeps its own key") << QStringLiteral("ky2") << QByteArray("tx.ky2.quillon-mobile.auth") << true;
}

void TestSimInfra::approvalArrivesOnTheBroker()
{
    QFETCH(QString, location);
    QFETCH(QByteArray, routingKey);
    QFETCH(bool, bodyHasLocation);

    PhoneBus::Settings settings;
    settings.host = qEnvironmentVariable("QUILLON_TEST_AMQP_HOST");
    QVERIFY2(!settings.host.isEmpty(),
             "RabbitMQ broker missing: set QUILLON_TEST_AMQP_HOST/PORT/USER/PASSWORD/VHOST (scripts/lib/peer_rabbitmq.sh)");
    settings.port = qEnvironmentVariableIntValue("QUILLON_TEST_AMQP_PORT");
    if (settings.port == 0)
        settings.port = 5672;
    settings.user = qEnvironmentVariable("QUILLON_TEST_AMQP_USER", QStringLiteral("guest"));
    settings.password = qEnvironmentVariable("QUILLON_TEST_AMQP_PASSWORD", QStringLiteral("guest"));
    settings.vhost = qEnvironmentVariable("QUILLON_TEST_AMQP_VHOST", QStringLiteral("/"));

    BrokerProbe probe;
    const QString problem = probe.open(settings, "tx.#");
    QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("RabbitMQ broker at %1:%2: %3").arg(settings.host).arg(settings.port).arg(problem)));

    PhoneBus bus(settings);
    const QString appId = QString::number(QDateTime::currentMSecsSinceEpoch());
    QString error;
    QVERIFY2(bus.approve(appId, QStringLiteral("ann.operator@example.com"), location, &error), qPrintable(error));

    // Other publishers may share the broker: skip their messages, not ours.
    for (;;) {
        const auto message = probe.next();
        QVERIFY2(message.has_value(), "the approval never reached the broker");
        const QJsonObject body = QJsonDocument::fromJson(message->second).object();
        if (body.value(QStringLiteral("appId")).toString() != appId)
            continue;
        QCOMPARE(message->first, routingKey);
        QCOMPARE(body.value(QStringLiteral("user")).toObject().value(QStringLiteral("email")).toString(),
                 QStringLiteral("ann.operator@example.com"));
        QCOMPARE(body.contains(QStringLiteral("location")), bodyHasLocation);
        if (bodyHasLocation)
            QCOMPARE(body.value(QStringLiteral("location")).toString(), location);
        break;
    }
}

void TestSimInfra::deadBrokerGivesAClearError()
{
    // A port that was just free: nothing answers there.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const int port = probe.serverPort();
    probe.close();

    PhoneBus::Settings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = port;
    PhoneBus bus(settings);
    QString error;
    QVERIFY(!bus.approve(QStringLiteral("1"), QStringLiteral("a@example.com"), QStringLiteral("LV"), &error));
    QVERIFY2(error.contains(QStringLiteral("127.0.0.1:%1").arg(port)), qPrintable(error));

    PhoneBus unconfigured({});
    QVERIFY(!unconfigured.sendPrinting(QStringLiteral("LV"), R"({"appId":"1","printer":"Zebra"})", &error));
    QVERIFY2(error.contains(QStringLiteral("broker")), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestSimInfra)
#include "tst_sim_infra.moc"
