// The station's message-bus client against a private RabbitMQ node (scripts/lib/peer_rabbitmq.sh).

#include "core/data/printing_data.h"
#include "core/messaging/amqp_client.h"
#include "core/messaging/amqp_exception.h"
#include "core/network/paper_trail_client.h"
#include "core/settings/app_settings.h"
#include "test_broker.h"
#include "test_main.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>

#include <nlohmann/json.hpp>

namespace {

// The client under test and the raw peers have to meet on the same exchange.
const QString kExchange = QStringLiteral("quillon-mobile.events");

// Every AMQP wait below is bounded by the client itself; this only keeps a broken build from
// hanging the run.
constexpr int kDeliveryWaitMs = 10000;

struct Delivery {
    QString routingKey;
    // ordered_json keeps the keys in the order they arrived, so dump() can be compared with the
    // published text; plain json would sort them.
    ordered_json body;
};
using Deliveries = std::shared_ptr<QList<Delivery>>;
using SendCall = std::function<QCoro::Task<bool>()>;

// The handler shares ownership of the list, so a delivery that comes in after the test function
// has returned still finds it alive. A body of {"throw":true} makes it throw before anything is
// recorded, which lets a test provoke a failing handler.
AmqpClient::MessageHandler recordInto(const Deliveries &deliveries)
{
    return [deliveries](const ordered_json &body, const QString &routingKey) {
        if (body.value("throw", false))
            throw std::runtime_error("handler refused the message");
        deliveries->append({ routingKey, body });
    };
}

// QCoro 0.8's waitFor never returns when the awaited task throws; turn failures into text first.
QCoro::Task<QString> failureOf(QCoro::Task<void> task)
{
    // An empty text stands for success. An exception of another type gets a prefix, so a
    // comparison of the whole text fails on it.
    try {
        // The task was taken by value, so it lives in this coroutine's frame for as long as it is
        // awaited.
        co_await std::move(task);
        co_return QString();
    } catch (const AmqpException &e) {
        co_return e.text();
    } catch (const std::exception &e) {
        co_return QStringLiteral("not an AmqpException: ") + QString::fromUtf8(e.what());
    }
}

QCoro::Task<QString> failureOf(QCoro::Task<bool> task)
{
    try {
        const bool sent = co_await std::move(task);
        // A send that answers false without throwing counts as a failure too, so an empty text
        // means that the send answered true.
        co_return sent ? QString() : QStringLiteral("send answered false");
    } catch (const AmqpException &e) {
        co_return e.text();
    } catch (const std::exception &e) {
        co_return QStringLiteral("not an AmqpException: ") + QString::fromUtf8(e.what());
    }
}

/// A stand-in for the hosted log: a TCP listener that keeps every line it is sent.
class LogSink : public QObject
{
public:
    LogSink()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, so the queue is
            // emptied each time.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // Text from all connections gathers in one string, in chunks as they come in; a
                // line may need more than one read, so the tests poll for it.
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { m_text += QString::fromUtf8(socket->readAll()); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // Without a port number the system picks a free one. If listening fails, port() is 0,
        // which initTestCase() checks.
        m_server.listen(QHostAddress::LocalHost);
    }
    quint16 port() const { return m_server.serverPort(); }
    bool contains(const QString &level, const QString &message) const
    {
        // Matches up to the end of the line, so a search for the message "a" does not find "ab".
        // The two-argument arg() fills both places in one pass, so a %1 inside the message stays
        // as it is.
        return m_text.contains(QStringLiteral(" %1 | %2\r\n").arg(level, message));
    }
    const QString &text() const { return m_text; }
    void clear() { m_text.clear(); }

private:
    QTcpServer m_server;
    QString m_text;
};

/// A loopback port with nothing listening on it.
quint16 closedPort()
{
    // Binding makes the system name a free port. After close() nothing reserves it, so callers use
    // it straight away; a connection to it is refused rather than left waiting.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

} // namespace

// Lets a SendCall be a column of test data, as addColumn() and QFETCH need a registered type.
Q_DECLARE_METATYPE(SendCall)

class TestAmqpClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // Qt Test calls a _data function before the test of the same name and then runs that test once
    // per row, with init() and cleanup() around each row.
    void routingKeys_data();
    void routingKeys();
    void listenerReceivesItsLocationOnly_data();
    void listenerReceivesItsLocationOnly();
    void stationMessagesArriveByteExact_data();
    void stationMessagesArriveByteExact();
    void secondWaitMessageReplacesFirst();
    void replacingAListenerThatIsStillConnecting();
    void unusableBodiesAreDroppedAndListeningGoesOn();
    void unusableSettingsAreRefusedBeforeAnyConnection_data();
    void unusableSettingsAreRefusedBeforeAnyConnection();
    void refusedLoginFailsAtOnce_data();
    void refusedLoginFailsAtOnce();
    void stoppedBrokerEndsListenerAndFailsBothSides();
    void eventLoopKeepsTurningWhileBrokerIsUnreachable();

private:
    LogSink m_log;
    // The bus client on its own, with the station identity and remote log it sends with.
    AppSettings m_settings;
    PaperTrailClient m_paperTrail;
    // Built from the two members above, so it has to stay declared after them.
    AmqpClient m_bus { m_settings, m_paperTrail };
};

void TestAmqpClient::initTestCase()
{
    // A failure in initTestCase() keeps Qt Test from running the cases, so a missing broker is
    // reported once with its reason.
    const QString unavailable = TestBroker::unavailableReason();
    if (!unavailable.isEmpty())
        QFAIL(qPrintable(unavailable));
    // The expected sending keys carry this name in lower case, so it has to be set before
    // routingKeys_data() asks for keys.
    m_settings.appName = QStringLiteral("Quillon-Station");
    m_settings.appId = QStringLiteral("2405031234567");
    QVERIFY(m_log.port() != 0);
    m_paperTrail.setDestination(QStringLiteral("127.0.0.1"), m_log.port());
}

void TestAmqpClient::init()
{
    // KY is the location that the printing job and tag sheet rows expect in their keys, as those
    // sends are given none of their own.
    m_bus.init(TestBroker::rabbitSettings(kExchange), QStringLiteral("KY"));
    m_log.clear();
}

void TestAmqpClient::cleanup()
{
    // Leave no listener behind for the next case: an init with an unusable exchange closes it.
    m_bus.init(TestBroker::rabbitSettings(QString()), QString());
    // The failure text must not be empty: it shows that the empty exchange name was refused and
    // that no new listener took the place of the old one.
    QVERIFY(!QCoro::waitFor(failureOf(m_bus.waitMessage(QString(), {}))).isEmpty());
}

void TestAmqpClient::cleanupTestCase()
{
    m_bus.shutdown();
}

void TestAmqpClient::routingKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // The keys are worked out while the rows are built, not in the test itself. A location becomes
    // one lower-case word after "tx"; an empty one drops out with its dot, which gives
    // tx.quillon-mobile.* rather than two dots in a row.
    QTest::addRow("listen KY") << AmqpClient::listenKey("KY") << "tx.ky.quillon-mobile.*";
    QTest::addRow("listen lower-case lv") << AmqpClient::listenKey("lv") << "tx.lv.quillon-mobile.*";
    QTest::addRow("listen without location") << AmqpClient::listenKey("") << "tx.quillon-mobile.*";
    QTest::addRow("send printing LV") << m_bus.sendKey("LV", "printing") << "tx.lv.quillon-station.printing";
    QTest::addRow("send auth without location") << m_bus.sendKey("", "auth") << "tx.quillon-station.auth";
    QTest::addRow("send tags_pdf TRNW") << m_bus.sendKey("TRNW", "tags_pdf") << "tx.trnw.quillon-station.tags_pdf";
}

void TestAmqpClient::routingKeys()
{
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(key, expected);
}

void TestAmqpClient::listenerReceivesItsLocationOnly_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("publishedKey");
    QTest::addColumn<bool>("delivered");

    // In a topic key * stands for exactly one word. So tx.ky.quillon-mobile.* takes
    // tx.ky.quillon-mobile.auth, while tx.quillon-mobile.*, with three words, cannot match that
    // key of four.
    QTest::addRow("KY hears KY auth") << "KY" << "tx.ky.quillon-mobile.auth" << true;
    QTest::addRow("LV misses KY auth") << "LV" << "tx.ky.quillon-mobile.auth" << false;
    QTest::addRow("KY hears KY printing") << "KY" << "tx.ky.quillon-mobile.printing" << true;
    QTest::addRow("KY misses stations' own sends") << "KY" << "tx.ky.quillon-station.auth" << false;
    QTest::addRow("no location hears unlocated auth") << "" << "tx.quillon-mobile.auth" << true;
    QTest::addRow("no location misses KY auth") << "" << "tx.ky.quillon-mobile.auth" << false;
}

void TestAmqpClient::listenerReceivesItsLocationOnly()
{
    QFETCH(QString, location);
    QFETCH(QString, publishedKey);
    QFETCH(bool, delivered);

    auto deliveries = std::make_shared<QList<Delivery>>();
    // The wait has to be in place before anything is published, because the exchange drops a
    // message for which no queue is bound.
    QCOMPARE(QCoro::waitFor(failureOf(m_bus.waitMessage(location, recordInto(deliveries)))), QString());
    QVERIFY(m_bus.isListening());

    const QByteArray body = R"({"appId":"2405031234567","user":{"email":"anna@example.com"},"location":"KY"})";
    // A message the listener surely hears, sent after the one under test: once it is in, the
    // other one would have been in before it.
    const QString sentinelKey = QString(AmqpClient::listenKey(location)).replace("*", "sentinel");
    RawAmqpPeer phone;
    // Both messages go through the same peer in this order; the reasoning about the sentinel
    // depends on it. For KY the sentinel's key is tx.ky.quillon-mobile.sentinel.
    phone.publish(kExchange, publishedKey, body);
    phone.publish(kExchange, sentinelKey, R"({"appId":"sentinel"})");

    QTRY_VERIFY_WITH_TIMEOUT(!deliveries->isEmpty() && deliveries->last().routingKey == sentinelKey, kDeliveryWaitMs);
    // Two means the message and the sentinel. One is the sentinel alone, which shows that the
    // message was not routed here rather than being late.
    QCOMPARE(deliveries->size(), delivered ? 2 : 1);
    if (delivered) {
        QCOMPARE(deliveries->first().routingKey, publishedKey);
        QCOMPARE(QString::fromStdString(deliveries->first().body.dump()), QString::fromUtf8(body));
    }
}

void TestAmqpClient::stationMessagesArriveByteExact_data()
{
    // The send is stored as a callable because the rows are built before init() runs and before a
    // peer listens; the test calls it once both are ready.
    QTest::addColumn<SendCall>("send");
    QTest::addColumn<QString>("expectedKey");
    QTest::addColumn<QByteArray>("expectedBody");

    // The key has no location word here, although init() has set KY.
    QTest::addRow("e-mail approval goes out without location")
        << SendCall([this] { return m_bus.sendAuthMessageFromStation("zoë.kovacs@example.com", "eyJhbGciOiJSUzI1NiJ9.e30.c2ln"); })
        << "tx.quillon-station.auth"
        << QByteArray(R"({"email":"zoë.kovacs@example.com","appCode":"eyJhbGciOiJSUzI1NiJ9.e30.c2ln"})");

    // The location passed in, TRNW, decides the key; the KY from init() and the one inside the
    // body do not. The body goes out unchanged.
    QTest::addRow("approval of a scanned station uses its location")
        << SendCall([this] { return m_bus.sendAuthMessage(R"({"success":true,"location":"KY"})", "TRNW"); })
        << "tx.trnw.quillon-station.auth" << QByteArray(R"({"success":true,"location":"KY"})");

    // The expected body also comes from job.toString(), so this row checks the key and the
    // transport, not the JSON form of a job.
    PrintingData job;
    job.appId = "2405031234567";
    job.printer = "Zebra 1";
    job.dataFormat = DataFormat::zpl;
    job.data = "^XA^FO50,50^ADN,36,20^FDBox 17^FS^XZ";
    QTest::addRow("printing job") << SendCall([this, job] { return m_bus.sendPrintingMessage(job); })
                                  << "tx.ky.quillon-station.printing" << job.toString().toUtf8();

    // The length is given because the data contains a zero byte, at which a plain C string would
    // end. It has to follow the literal: 9 bytes for the first line, 4 binary ones, 5 for the word
    // and its line break and 5 for the end mark make 23.
    const QByteArray pdf("%PDF-1.4\n\x00\xff\xfe\x10tags\n%%EOF", 23);
    QTest::addRow("tag sheet")
        << SendCall([this, pdf] { return m_bus.sendMessageWithTagsSheet("Zebra 2", "2405031234568", pdf); })
        << "tx.ky.quillon-station.tags_pdf"
        << QByteArray(R"({"tags_pdf":"JVBERi0xLjQKAP/+EHRhZ3MKJSVFT0Y=","appId":"2405031234568","printerName":"Zebra 2"})");
}

void TestAmqpClient::stationMessagesArriveByteExact()
{
    QFETCH(SendCall, send);
    QFETCH(QString, expectedKey);
    QFETCH(QByteArray, expectedBody);

    // Sending while listening must not disturb the listener.
    auto deliveries = std::make_shared<QList<Delivery>>();
    QCOMPARE(QCoro::waitFor(failureOf(m_bus.waitMessageFromMobile(recordInto(deliveries)))), QString());

    RawAmqpPeer station;
    // # stands for any number of words, so the peer hears keys with and without a location. It has
    // to listen before the send, or the message would find no queue.
    station.listen(kExchange, "tx.#");
    QCOMPARE(QCoro::waitFor(failureOf(send())), QString());

    const std::optional<RawAmqpPeer::Message> message = station.next(kDeliveryWaitMs);
    QVERIFY2(message, "nothing arrived on tx.#");
    QCOMPARE(message->routingKey, expectedKey);
    QCOMPARE(message->body, expectedBody);
    // One send makes one message, so nothing else may be waiting.
    QVERIFY(!station.next(0));
    QVERIFY(m_bus.isListening());
    // The log line travels over a connection of its own and can come in after the message, hence
    // the polling.
    QTRY_VERIFY(m_log.contains("INFO", expectedKey + ' ' + QString::fromUtf8(expectedBody)));
}

void TestAmqpClient::secondWaitMessageReplacesFirst()
{
    auto first = std::make_shared<QList<Delivery>>();
    auto second = std::make_shared<QList<Delivery>>();
    QCOMPARE(QCoro::waitFor(failureOf(m_bus.waitMessage("KY", recordInto(first)))), QString());
    // Nothing stops the first listener in between: the second wait has to replace it by itself.
    QCOMPARE(QCoro::waitFor(failureOf(m_bus.waitMessage("KY", recordInto(second)))), QString());

    RawAmqpPeer phone;
    for (int i = 1; i <= 3; ++i)
        phone.publish(kExchange, "tx.ky.quillon-mobile.auth", QByteArray(R"({"n":)") + QByteArray::number(i) + '}');

    QTRY_COMPARE_WITH_TIMEOUT(second->size(), 3, kDeliveryWaitMs);
    // If the first listener were still consuming, it would have got copies through a queue of its
    // own or a share of a common one.
    QCOMPARE(first->size(), 0);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(second->at(i).body["n"].get<int>(), i + 1); // in arrival order
    // Only one queue is bound: the broker holds exactly one consumer of the station's key.
    QString consumers;
    // The lambda runs again on every retry, which gives the broker time to drop the old consumer.
    // With the table headers off, each consumer is one line of output, and an empty answer counts
    // as 0.
    QTRY_COMPARE_WITH_TIMEOUT(
        [&] {
            TestBroker::ctl({ "list_consumers", "-p", qEnvironmentVariable("QUILLON_TEST_AMQP_VHOST"), "--no-table-headers" }, &consumers);
            return consumers.trimmed().split('\n', Qt::SkipEmptyParts).size();
        }(),
        1, kDeliveryWaitMs);
}

void TestAmqpClient::replacingAListenerThatIsStillConnecting()
{
    RabbitSettings unreachable = TestBroker::rabbitSettings(kExchange);
    unreachable.host = "127.0.0.1";
    // With nobody on the port the client goes on trying to connect, so the first wait is still
    // unfinished when the next init() comes.
    unreachable.port = closedPort();
    m_bus.init(unreachable, "KY");
    auto stale = std::make_shared<QList<Delivery>>();
    // A QCoro task starts running when it is called, so the connection attempt is under way here
    // although nothing awaits it yet.
    QCoro::Task<QString> connecting = failureOf(m_bus.waitMessage("KY", recordInto(stale)));

    m_bus.init(TestBroker::rabbitSettings(kExchange), "KY");
    auto current = std::make_shared<QList<Delivery>>();
    QCOMPARE(QCoro::waitFor(failureOf(m_bus.waitMessage("KY", recordInto(current)))), QString());

    // The replaced wait has to end with an error of its own, or its caller would be left waiting.
    const QString staleFailure = QCoro::waitFor(connecting);
    QVERIFY2(staleFailure.contains("was stopped"), qPrintable(staleFailure));
    QVERIFY(m_bus.isListening());

    RawAmqpPeer phone;
    phone.publish(kExchange, "tx.ky.quillon-mobile.auth", R"({"appId":"2405031234567"})");
    QTRY_COMPARE_WITH_TIMEOUT(current->size(), 1, kDeliveryWaitMs);
    QCOMPARE(stale->size(), 0);
}

void TestAmqpClient::unusableBodiesAreDroppedAndListeningGoesOn()
{
    auto deliveries = std::make_shared<QList<Delivery>>();
    QCOMPARE(QCoro::waitFor(failureOf(m_bus.waitMessage("KY", recordInto(deliveries)))), QString());

    RawAmqpPeer phone;
    const QString key = "tx.ky.quillon-mobile.printing";
    // Three bodies that do not parse (plain text, nothing, a cut-off object), two that are valid
    // JSON but not an object, and one that the recording handler refuses by throwing.
    for (const QByteArray &bad : { QByteArray("not json"), QByteArray(""), QByteArray(R"({"appId":)"),
                                   QByteArray("[1,2]"), QByteArray(R"("text")"), QByteArray(R"({"throw":true})") })
        phone.publish(kExchange, key, bad);
    // Sent last through the same peer, so its arrival shows that the listener got past the six
    // before it.
    phone.publish(kExchange, key, R"({"appId":"2405031234567","printer":"Zebra 1"})");

    QTRY_COMPARE_WITH_TIMEOUT(deliveries->size(), 1, kDeliveryWaitMs);
    QCOMPARE(QString::fromStdString(deliveries->first().body.value("printer", std::string())), QStringLiteral("Zebra 1"));
    QVERIFY(m_bus.isListening());
    // Five of the six: {"throw":true} parses as an object and fails only in the handler, so it
    // gets the other warning, checked next.
    QTRY_VERIFY(m_log.text().count("WARNING | Dropped the message on " + key) == 5);
    QTRY_VERIFY(m_log.contains("WARNING", "Cannot handle the message on " + key + ": handler refused the message"));
}

void TestAmqpClient::unusableSettingsAreRefusedBeforeAnyConnection_data()
{
    QTest::addColumn<QString>("exchange");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("expectedError");

    QTest::addRow("empty exchange") << "" << "KY" << "Cannot use the message bus: the exchange name is empty";
    // In the listening key this location would give tx.ky.#.quillon-mobile.*, where # takes any
    // number of further words.
    QTest::addRow("location that would widen the key") << kExchange << "KY.#"
                                                        << "Cannot use the location \"KY.#\" in a routing key";
    // Each of these alone would let the listener hear every site, or no routing key at all.
    QTest::addRow("location #") << kExchange << "#" << "Cannot use the location \"#\" in a routing key";
    QTest::addRow("location *") << kExchange << "*" << "Cannot use the location \"*\" in a routing key";
    QTest::addRow("location with a space") << kExchange << "K Y" << "Cannot use the location \"K Y\" in a routing key";
}

void TestAmqpClient::unusableSettingsAreRefusedBeforeAnyConnection()
{
    QFETCH(QString, exchange);
    QFETCH(QString, location);
    QFETCH(QString, expectedError);

    // A broker stand-in that only counts who knocks.
    QTcpServer broker;
    QVERIFY(broker.listen(QHostAddress::LocalHost));
    RabbitSettings rabbit = TestBroker::rabbitSettings(exchange);
    rabbit.host = "127.0.0.1";
    rabbit.port = broker.serverPort();
    m_bus.init(rabbit, location);

    // Both tasks run up to their first suspension inside these calls. Settings that are refused
    // before that point leave a finished task, which isReady() shows without the event loop having
    // turned.
    QCoro::Task<QString> listening = failureOf(m_bus.waitMessageFromMobile({}));
    QCoro::Task<QString> sending = failureOf(m_bus.sendMessage("{}", "printing", location));
    // Refused on the spot: nothing was left running that could still connect.
    QVERIFY(listening.isReady());
    QVERIFY(sending.isReady());
    QCOMPARE(QCoro::waitFor(listening), expectedError);
    QCOMPARE(QCoro::waitFor(sending), expectedError);
    QVERIFY(!m_bus.isListening());
    QVERIFY(!broker.hasPendingConnections());
    QTRY_VERIFY(m_log.contains("INFO", expectedError));
}

void TestAmqpClient::refusedLoginFailsAtOnce_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("virtualHost");

    // Each row spoils one value and takes the other from the environment, so the refusal can be
    // put down to the spoiled one.
    QTest::addRow("wrong password") << "wrong-password-1234" << qEnvironmentVariable("QUILLON_TEST_AMQP_VHOST");
    QTest::addRow("unknown virtual host") << qEnvironmentVariable("QUILLON_TEST_AMQP_PASSWORD") << "no-such-vhost";
}

void TestAmqpClient::refusedLoginFailsAtOnce()
{
    QFETCH(QString, password);
    QFETCH(QString, virtualHost);

    RabbitSettings rabbit = TestBroker::rabbitSettings(kExchange);
    rabbit.password = password;
    rabbit.virtualHost = virtualHost;
    m_bus.init(rabbit, "KY");

    QElapsedTimer elapsed;
    elapsed.start();
    // Both are started before either is awaited, so the listener and the sender meet the refusal
    // side by side.
    QCoro::Task<QString> listening = failureOf(m_bus.waitMessageFromMobile({}));
    QCoro::Task<QString> sending = failureOf(m_bus.sendAuthMessageFromStation("anna@example.com", "code"));
    const QString listenFailure = QCoro::waitFor(listening);
    const QString sendFailure = QCoro::waitFor(sending);
    qInfo("refused login reported after %lld ms", elapsed.elapsed());

    // Retrying a refused login cannot help, so it is reported on the first answer.
    for (const QString &failure : { listenFailure, sendFailure }) {
        QVERIFY2(failure.contains("refused the login of \"" + rabbit.username + "\""), qPrintable(failure));
        // The user name may appear in the text, the password may not. In the virtual host row it
        // is the one from the environment, so the check covers a working password as well.
        QVERIFY(!failure.contains(password));
    }
    QTRY_VERIFY(m_log.contains("INFO", sendFailure));
    QVERIFY(!m_log.text().contains(password));
}

void TestAmqpClient::stoppedBrokerEndsListenerAndFailsBothSides()
{
    auto deliveries = std::make_shared<QList<Delivery>>();
    QCOMPARE(QCoro::waitFor(failureOf(m_bus.waitMessage("KY", recordInto(deliveries)))), QString());
    // The spy has to be connected before the broker stops, or the signal could pass unseen.
    QSignalSpy stopped(&m_bus, &AmqpClient::listenerStopped);

    // Bring the broker back whatever happens below, so later cases find it running.
    struct Restart {
        // A failing QVERIFY returns from the test function early, and the destructor runs on that
        // path too. It can only warn about a failed restart; await_startup is asked for only if
        // start_app succeeded.
        ~Restart()
        {
            QString output;
            if (!TestBroker::ctl({ "start_app" }, &output) || !TestBroker::ctl({ "await_startup" }, &output))
                qWarning("cannot restart the test broker: %s", qPrintable(output));
        }
    } restart;
    QString output;
    // stop_app ends RabbitMQ but leaves its Erlang node running, which is why start_app can bring
    // it back through the same tool.
    QVERIFY2(TestBroker::ctl({ "stop_app" }, &output), qPrintable(output));

    QVERIFY(stopped.wait(30000));
    const QString listenerError = stopped.first().first().toString();
    qInfo("listener ended with: %s", qPrintable(listenerError));
    QVERIFY2(listenerError.startsWith("The connection to amqp "), qPrintable(listenerError));
    QVERIFY(!m_bus.isListening());
    // A listener lost while it was running is logged as a warning; the failed send further down is
    // logged as INFO.
    QTRY_VERIFY(m_log.contains("WARNING", listenerError));

    QElapsedTimer elapsed;
    elapsed.start();
    QCoro::Task<QString> listening = failureOf(m_bus.waitMessage("KY", recordInto(deliveries)));
    QCoro::Task<QString> sending = failureOf(m_bus.sendMessage(R"({"appId":"x"})", "printing", "KY"));
    const QString listenFailure = QCoro::waitFor(listening);
    const QString sendFailure = QCoro::waitFor(sending);
    qInfo("listener and sender gave up on the stopped broker after %lld ms", elapsed.elapsed());
    // The wording tells the two cases apart: "The connection to" is for a connection that was
    // lost, "Cannot connect to" for one that never came about.
    QVERIFY2(listenFailure.startsWith("Cannot connect to amqp "), qPrintable(listenFailure));
    QVERIFY2(sendFailure.startsWith("Cannot connect to amqp "), qPrintable(sendFailure));
    qInfo("sender failed with: %s", qPrintable(sendFailure));
    QVERIFY(!m_bus.isListening());
    QTRY_VERIFY(m_log.contains("INFO", sendFailure));
}

void TestAmqpClient::eventLoopKeepsTurningWhileBrokerIsUnreachable()
{
    RabbitSettings rabbit = TestBroker::rabbitSettings(kExchange);
    rabbit.host = "127.0.0.1";
    rabbit.port = closedPort();
    m_bus.init(rabbit, "KY");

    QElapsedTimer sinceTick;
    qint64 longestStall = 0;
    QTimer ticker;
    ticker.setInterval(1);
    // The timer fires only when the event loop turns, so the time between two ticks shows how long
    // the loop was held up. Gaps of 1, 1 and 40 ms would leave 40 in longestStall.
    connect(&ticker, &QTimer::timeout, this, [&] {
        longestStall = qMax(longestStall, sinceTick.restart());
    });

    // Started before the two calls, so their first attempts count as well. Nine pauses of 1500 ms
    // make 13500 ms, and the check at the end accepts anything from 13400 ms.
    QElapsedTimer elapsed;
    elapsed.start();
    sinceTick.start();
    ticker.start();
    QCoro::Task<QString> listening = failureOf(m_bus.waitMessageFromMobile({}));
    // An empty job is enough, as no connection comes about and the body is never sent.
    QCoro::Task<QString> sending = failureOf(m_bus.sendPrintingMessage(PrintingData {}));
    const QString listenFailure = QCoro::waitFor(listening);
    const QString sendFailure = QCoro::waitFor(sending);
    ticker.stop();
    // The stretch since the last tick has no tick to close it, so it is added by hand; otherwise a
    // stall at the very end would go unnoticed.
    longestStall = qMax(longestStall, sinceTick.elapsed());

    qInfo("longest event-loop stall while connecting to a closed port: %lld ms (over %lld ms of attempts)",
          longestStall, elapsed.elapsed());
    // The listener and the sender each make their own ten attempts, so both texts have to name the
    // full number.
    QVERIFY2(listenFailure.contains("after 10 attempt(s)"), qPrintable(listenFailure));
    QVERIFY2(sendFailure.contains("after 10 attempt(s)"), qPrintable(sendFailure));
    // Ten attempts with nine pauses of 1.5 s between them.
    QVERIFY(elapsed.elapsed() >= 9 * 1500 - 100);
    // The limit lies below one pause: a client that slept through its 1.5 s instead of awaiting
    // them would show a stall of about 1500 ms and fail here.
    QVERIFY2(longestStall < 1000, "the UI thread blocked on the broker");
}

STATION_TEST_GUILESS_MAIN(TestAmqpClient)
#include "tst_amqp_client.moc"
