/*
 * Exercises the HTTP layer against a local fake server: the requests sent, the retries, the log
 * lines and the way failures become exceptions. A typical test queues an answer on the shared
 * server, awaits a request from a client and then inspects the recorded request, the response or
 * the captured log. Mapping a status to an exception is tested apart from sending, by handing
 * ready-made responses to errorHandler. Tests with a _data twin run once per table row, and the
 * server is cleared before each run.
 */
#include "await_task.h"
#include "fake_http_server.h"
#include "log_listener.h"

#include "core/network/bad_request_exception.h"
#include "core/network/base_network_api.h"
#include "core/network/conflict_exception.h"
#include "core/network/fetch_data_exception.h"
#include "core/network/paper_trail_client.h"
#include "core/network/rest_client.h"
#include "core/network/transport_failure.h"
#include "core/network/unauthorised_exception.h"
#include "core/network/url_builder.h"
#include "core/base/error_text.h"
#include "test_main.h"

#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>
#include <qcoro/qcorotask.h>

namespace {

// Which of the four kinds an exception is, as a word the tables can hold.
QString kindOf(const CustomException &e)
{
    // A pointer cast gives null on a mismatch instead of throwing, so the checks fall through one
    // after another. The returned words have to match the "kind" column of the error table
    // exactly.
    if (dynamic_cast<const BadRequestException *>(&e))
        return QStringLiteral("BadRequest");
    if (dynamic_cast<const UnauthorisedException *>(&e))
        return QStringLiteral("Unauthorised");
    if (dynamic_cast<const ConflictException *>(&e))
        return QStringLiteral("Conflict");
    if (dynamic_cast<const FetchDataException *>(&e))
        return QStringLiteral("FetchData");
    // No table row expects this word, so an exception outside the four kinds fails the comparison
    // and shows up by name.
    return QStringLiteral("CustomException");
}

// A port that nothing listens on.
quint16 closedPort()
{
    // Port 0 lets the system choose a free port. The number has to be read before close(), because
    // a server that is not listening reports port 0.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace

// Qt Test finds the private slots through the meta-object: initTestCase() runs once, init() before
// every test function and every data row, and a slot ending in _data fills the table for its
// namesake.
class TestRestClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A failure here keeps Qt Test from running the other test functions, which would
        // otherwise each fail for want of a server.
        QVERIFY2(m_server.listen(), "the fake HTTP server cannot listen on 127.0.0.1");
        RestClient::configureTransport(m_transport);
    }
    // Tests read lastRequest() and count requests(), so leftovers would falsify them. For example,
    // the retry row that ends on its third 503 leaves a queued 200 behind, which the next row must
    // not receive.
    void init() { m_server.clear(); }

    void errorHandlerMapsStatusAndBody_data()
    {
        // The expected text is built as prefix, context, status with reason, then the details
        // found in the body, joined by ": ". Several details are separated by ", ".
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");

        // The message comes first and the codes follow in array order, giving "invalid_grant, E1,
        // E2".
        QTest::addRow("400 message and error codes")
            << 400 << "Bad Request" << QByteArray(R"({"message":"invalid_grant","errors":[{"code":"E1"},{"code":"E2"}]})")
            << "Cannot fetch Wexley token" << "BadRequest"
            << "Invalid Request: Cannot fetch Wexley token: 400 Bad Request: invalid_grant, E1, E2";
        QTest::addRow("401") << 401 << "Unauthorized" << QByteArray() << "Cannot fetch bin 7" << "Unauthorised"
                             << "Unauthorised: Cannot fetch bin 7: 401 Unauthorized";
        QTest::addRow("403") << 403 << "Forbidden" << QByteArray() << "Cannot fetch bin 7" << "Unauthorised"
                             << "Unauthorised: Cannot fetch bin 7: 403 Forbidden";
        // 402 sits between the two statuses that count as Unauthorised, so a range check from 401
        // to 403 would fail this row.
        QTest::addRow("402 is not an auth failure")
            << 402 << "Payment Required" << QByteArray() << "Cannot fetch bin 7" << "FetchData"
            << "Error During Communication: Cannot fetch bin 7: 402 Payment Required";
        QTest::addRow("409") << 409 << "Conflict" << QByteArray(R"({"message":"already boxed"})") << "Cannot create"
                             << "Conflict" << "Conflict: Cannot create: 409 Conflict: already boxed";
        QTest::addRow("404 errorMessage only")
            << 404 << "Not Found" << QByteArray(R"({"errorMessage":"Box not found"})") << "Cannot fetch product box B1"
            << "FetchData" << "Error During Communication: Cannot fetch product box B1: 404 Not Found: Box not found";
        // With no context the separator after it disappears too, so the text does not read
        // "Communication: : 500".
        QTest::addRow("empty context starts at the status")
            << 500 << "Internal Server Error" << QByteArray() << "" << "FetchData"
            << "Error During Communication: 500 Internal Server Error";
        // Details are taken from a top-level object; a message inside an array element is ignored.
        QTest::addRow("array body adds nothing")
            << 500 << "Internal Server Error" << QByteArray(R"([{"message":"x"}])") << "Cannot x" << "FetchData"
            << "Error During Communication: Cannot x: 500 Internal Server Error";
        QTest::addRow("text body adds nothing")
            << 502 << "Bad Gateway" << QByteArray("<html>proxy down</html>") << "Cannot x" << "FetchData"
            << "Error During Communication: Cannot x: 502 Bad Gateway";
        // A null message counts as absent and lets errorMessage take its place. Compare the row
        // with an object as message, where errorMessage is not used either.
        QTest::addRow("message null falls back to errorMessage")
            << 400 << "Bad Request" << QByteArray(R"({"message":null,"errorMessage":"bad code"})") << "Cannot x"
            << "BadRequest" << "Invalid Request: Cannot x: 400 Bad Request: bad code";
        QTest::addRow("message wins over errorMessage")
            << 400 << "Bad Request" << QByteArray(R"({"message":"m","errorMessage":"e","errors":null})") << "Cannot x"
            << "BadRequest" << "Invalid Request: Cannot x: 400 Bad Request: m";
        // Reading stops at the numeric code 7: "m" and "E1" were already collected and stay, while
        // "E3" after it is lost.
        QTest::addRow("malformed error element keeps what was read")
            << 409 << "Conflict" << QByteArray(R"({"message":"m","errors":[{"code":"E1"},{"code":7},{"code":"E3"}]})")
            << "Cannot x" << "Conflict" << "Conflict: Cannot x: 409 Conflict: m, E1";
        QTest::addRow("non-text message adds nothing")
            << 401 << "Unauthorized" << QByteArray(R"({"message":{"a":1},"errorMessage":"e"})") << "Cannot x"
            << "Unauthorised" << "Unauthorised: Cannot x: 401 Unauthorized";
        // The handler throws for whatever response it is given. A status without a kind of its
        // own, even 201, ends up as FetchData, and the body's id adds nothing to the text.
        QTest::addRow("a success status handed over is a communication error")
            << 201 << "Created" << QByteArray(R"({"id":1})") << "Cannot create ship group with product boxes [A]"
            << "FetchData" << "Error During Communication: Cannot create ship group with product boxes [A]: 201 Created";
    }

    void errorHandlerMapsStatusAndBody()
    {
        QFETCH(int, status);
        QFETCH(QString, reason);
        QFETCH(QByteArray, body);
        QFETCH(QString, context);
        QFETCH(QString, kind);
        QFETCH(QString, text);

        RestClient client(m_transport, m_log);
        BaseNetworkApi api(client);
        try {
            api.errorHandler(HttpResponse{status, reason, body}, context);
            QFAIL("errorHandler returned");
        } catch (const CustomException &e) {
            // Catching by reference keeps the dynamic type, which the casts in kindOf() depend on.
            QCOMPARE(kindOf(e), kind);
            QCOMPARE(e.text(), text);
            // what() has to carry the same text as text(), encoded as UTF-8, so code that knows
            // just std::exception reports the same words.
            QCOMPARE(QString::fromUtf8(e.what()), text);
            QVERIFY(text.startsWith(e.prefix()));
        } catch (const std::exception &other) {
            // Reached by an exception that is not a CustomException; its own text becomes the
            // failure message.
            QFAIL(other.what());
        }
    }

    void authErrorMessageNamesUserServiceAndLocation()
    {
        RestClient client(m_transport, m_log);
        client.init(QStringLiteral("Quillon-Station"), QStringLiteral("tok"), QStringLiteral("ann@example.com"));
        BaseNetworkApi api(client);
        api.init(QStringLiteral("https://quillon-ky2.example.com"), QStringLiteral("KY2"));
        // The user comes from the client's init(), while the address and the location come from
        // the api's init(). Both must have run for the sentence to be complete.
        QCOMPARE(api.makeAuthErrorMessage(),
                 QStringLiteral("ann@example.com don't have the access to https://quillon-ky2.example.com KY2\n"
                                "Please ask IT to add the access rights"));
    }

    void refusalNamesTheServiceThatRefused()
    {
        // A flow that calls two services shows the refusal of the one that refused.
        RestClient client(m_transport, m_log);
        client.init(QStringLiteral("Quillon-Station"), QStringLiteral("tok"), QStringLiteral("ann@example.com"));
        BaseNetworkApi shipGroups(client);
        shipGroups.init(QStringLiteral("https://quillon-ky2.example.com"), QStringLiteral("KY2"));
        // Both apis share one client and so one user and token. They differ in base URL, which is
        // what tells the two access messages apart.
        BaseNetworkApi printProvider(client);
        printProvider.init(QStringLiteral("https://sableway.example.com"), QStringLiteral("KY2"));
        try {
            printProvider.errorHandler(HttpResponse{401, QStringLiteral("Unauthorized"), {}}, QStringLiteral("Cannot x"));
            QFAIL("errorHandler returned");
        } catch (...) {
            // std::current_exception() refers to the caught exception just inside a handler, so
            // the comparisons stay in this block. The Operator form yields the access message of
            // the api that threw.
            QCOMPARE(errorText(std::current_exception(), TextFor::Operator), printProvider.makeAuthErrorMessage());
            // A report (the log, the configuration check) keeps the answer itself.
            QCOMPARE(errorText(std::current_exception()), QStringLiteral("Unauthorised: Cannot x: 401 Unauthorized"));
        }
        // The identity service's verdict on a code carries no access text: its own text is the cause.
        const auto signInRefused = std::make_exception_ptr(UnauthorisedException(QStringLiteral("Cannot authenticate")));
        // Built without an access text, the exception gives the same words in both forms.
        QCOMPARE(errorText(signInRefused, TextFor::Operator), QStringLiteral("Unauthorised: Cannot authenticate"));
        QCOMPARE(errorText(signInRefused), QStringLiteral("Unauthorised: Cannot authenticate"));
    }

    void headersGoOutInTheirOrder_data()
    {
        // The flag picks which of the two header builders the row tests. Names and values are
        // parallel lists: entry i of one belongs to entry i of the other, so keep their lengths
        // equal.
        QTest::addColumn<bool>("sableway");
        QTest::addColumn<QString>("clientName");
        QTest::addColumn<QList<QByteArray>>("names");
        QTest::addColumn<QList<QByteArray>>("values");
        QTest::addRow("service headers") << false << QStringLiteral("Quillon-Station")
                                         << QList<QByteArray>{"Accept", "X-Client-Name", "Authorization", "Content-Type"}
                                         << QList<QByteArray>{"*/*", "Quillon-Station", "Bearer tok-1", "application/json"};
        // Here the token travels bare in its own header, without the "Bearer " used by the other
        // set.
        QTest::addRow("print-provider headers")
            << true << QStringLiteral("Quillon-Station") << QList<QByteArray>{"X-Sableway-Client", "X-Sableway-ApiKey", "Content-Type"}
            << QList<QByteArray>{"Quillon-Station", "tok-1", "application/json"};
        // Before the first sign-in the client has no name yet; the header still goes out.
        QTest::addRow("client not named yet") << false << QString()
                                              << QList<QByteArray>{"Accept", "X-Client-Name", "Authorization", "Content-Type"}
                                              << QList<QByteArray>{"*/*", "", "Bearer tok-1", "application/json"};
    }

    void headersGoOutInTheirOrder()
    {
        QFETCH(bool, sableway);
        QFETCH(QString, clientName);
        QFETCH(QList<QByteArray>, names);
        QFETCH(QList<QByteArray>, values);

        RestClient client(m_transport, m_log);
        // The name and token must be set before the headers are created below, since the builders
        // take both from the client.
        client.init(clientName, QStringLiteral("tok-1"), QString());
        BaseNetworkApi api(client);
        const HttpHeaders headers = sableway ? api.createSablewayAuthNetworkHeaders() : api.createWexleyAuthNetworkHeaders();
        m_server.respond("GET", "/h", {200, "OK", "{}"});
        awaitTask(client.get(QUrl(m_server.baseUrl() + "/h"), headers));

        const RecordedRequest request = m_server.lastRequest();
        // Comparing the whole list checks order as well as presence: a swapped, missing or
        // additional header fails here, before the values are looked at by name.
        QCOMPARE(request.ownHeaderNames(), names);
        for (qsizetype i = 0; i < names.size(); ++i)
            QCOMPARE(request.header(names.at(i)), values.at(i));
    }

    void answersAnyStatusWithoutRaising()
    {
        // An error status comes back as an ordinary response with its reason and body intact.
        // Turning it into an exception is left to errorHandler, so callers have to check the
        // status themselves.
        m_server.respond("PATCH", "/p", {422, "Unprocessable Entity", R"({"message":"no"})"});
        const HttpResponse response =
            awaitTask(m_client.patch(QUrl(m_server.baseUrl() + "/p"), "{\"quantity\":3}", {}));
        QCOMPARE(response.statusCode, 422);
        QCOMPARE(response.reasonPhrase, QStringLiteral("Unprocessable Entity"));
        QCOMPARE(response.body, QByteArray(R"({"message":"no"})"));
        QCOMPARE(m_server.lastRequest().method, QByteArray("PATCH"));
        QCOMPARE(m_server.lastRequest().body, QByteArray("{\"quantity\":3}"));
    }

    void retriesOnly503_data()
    {
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<int>("expectedStatus");
        QTest::addColumn<int>("expectedAttempts");
        // Two waits lead to three attempts, which is the limit.
        QTest::addRow("503 twice then 200") << QList<int>{503, 503, 200} << 200 << 3;
        // The trailing 200 is bait: a fourth attempt would fetch it and change both the status and
        // the count.
        QTest::addRow("503 always: the third 503 is returned") << QList<int>{503, 503, 503, 200} << 503 << 3;
        QTest::addRow("500 is not retried") << QList<int>{500, 200} << 500 << 1;
        // Retrying ends at the first status other than 503, whether that is a success or not.
        QTest::addRow("one 503 then 404") << QList<int>{503, 404} << 404 << 2;
    }

    void retryDelaysGrowByHalf()
    {
        // Each delay is 1.5 times the one before: 500, 750, 1125. With three attempts the client
        // waits twice, so the third value is checked here and not by the timing test.
        QCOMPARE(RestClient::retryDelay(0), std::chrono::milliseconds(500));
        QCOMPARE(RestClient::retryDelay(1), std::chrono::milliseconds(750));
        QCOMPARE(RestClient::retryDelay(2), std::chrono::milliseconds(1125));
    }

    void retriesOnly503()
    {
        QFETCH(QList<int>, answers);
        QFETCH(int, expectedStatus);
        QFETCH(int, expectedAttempts);

        // Each answer carries its own status as the body, so the body check proves that the
        // response returned belongs to the last attempt and not to an earlier one.
        for (int status : answers)
            m_server.enqueue("POST", "/retry", {status, status == 200 ? "OK" : "Whatever", QByteArray::number(status)});
        const HttpResponse response =
            awaitTask(m_client.post(QUrl(m_server.baseUrl() + "/retry"), "payload", {}));

        QCOMPARE(response.statusCode, expectedStatus);
        QCOMPARE(response.body, QByteArray::number(expectedStatus));
        // Every attempt has to carry the full payload again; a body consumed by the first attempt
        // would show up as an empty one here.
        const QList<RecordedRequest> attempts = m_server.requests();
        QCOMPARE(attempts.size(), expectedAttempts);
        for (const RecordedRequest &attempt : attempts)
            QCOMPARE(attempt.body, QByteArray("payload"));
        // Delays of 500 ms, then 750 ms (timers may fire a little early, never much).
        if (attempts.size() >= 2)
            QVERIFY2(attempts[1].receivedAtMs - attempts[0].receivedAtMs >= 470,
                     qPrintable(QString::number(attempts[1].receivedAtMs - attempts[0].receivedAtMs)));
        // The 710 ms floor lies well above 500, so a second wait that had not grown would normally
        // fall short of it.
        if (attempts.size() >= 3)
            QVERIFY2(attempts[2].receivedAtMs - attempts[1].receivedAtMs >= 710,
                     qPrintable(QString::number(attempts[2].receivedAtMs - attempts[1].receivedAtMs)));
    }

    void successfulGetWritesExactlyTwoLines()
    {
        // Created before the request so that the line written at its start can be caught as well.
        LogListener log(m_log);
        m_server.respond("GET", "/api/bins/7", {200, "OK", "{}"});
        const QString url = m_server.baseUrl() + "/api/bins/7";
        awaitTask(m_client.get(QUrl(url), {}));

        // Log lines arrive asynchronously, after the awaited response may already be back, so the
        // check polls while events are processed.
        QTRY_COMPARE(log.messages().size(), 2);
        // A marker sent afterwards shows that no third request line was on its way.
        m_log.sendInfoMessageToPaperTrail(QStringLiteral("marker"));
        QVERIFY(log.waitForMessage(QStringLiteral("marker")));
        QStringList messages = log.messages();
        messages.removeAll(QStringLiteral("marker"));
        // Sorting makes the test independent of arrival order. "Finished" sorts before "GET", so
        // index 0 is the result line and index 1 the request line.
        messages.sort();
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages[1], QStringLiteral("GET ") + url);
        // The URL is escaped because its dots would otherwise match any character. The duration
        // varies from run to run, so it is matched as digits.
        QVERIFY2(QRegularExpression(QStringLiteral("^Finished: 200 OK %1 \\(\\d+ms\\)$")
                                        .arg(QRegularExpression::escape(url)))
                     .match(messages[0])
                     .hasMatch(),
                 qPrintable(messages[0]));
        // lines() keeps the severity in front of the text, while messages() gives the bare text
        // compared above.
        for (const QString &line : log.lines())
            QVERIFY2(line.contains(QStringLiteral(" INFO | ")), qPrintable(line));
    }

    void transportFailureIsLoggedAndPassedOn_data()
    {
        // "shown" is a fragment the exception text must contain, compared without regard to case.
        QTest::addColumn<bool>("listening");
        QTest::addColumn<QString>("shown");
        QTest::addRow("nothing listens") << false << "refused";
        // Accepts and never answers: the transfer time limit ends the wait.
        QTest::addRow("never answers") << true << "in time";
    }
    void transportFailureIsLoggedAndPassedOn()
    {
        QFETCH(bool, listening);
        QFETCH(QString, shown);
        // Once listening, the system completes the connection on its behalf, but nothing in the
        // test reads from it or replies.
        QTcpServer silent;
        // A transport of its own keeps the 300 ms limit away from m_transport, which the other
        // tests share. It is declared before the client that uses it and is therefore destroyed
        // after it.
        QNetworkAccessManager transport;
        transport.setTransferTimeout(300);
        RestClient client(transport, m_log);
        quint16 port = closedPort();
        if (listening) {
            QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
            port = silent.serverPort();
        }
        LogListener log(m_log);
        const QString url = QStringLiteral("http://127.0.0.1:%1/api/bins/7").arg(port);
        try {
            awaitTask(client.get(QUrl(url), {}));
            QFAIL("no exception for a failed transfer");
        } catch (const StationException &e) {
            QCOMPARE(e.kind(), StationException::Kind::Transport);
            // The operator reads which service did not answer, and why.
            QVERIFY2(e.text().startsWith(QStringLiteral("No answer from ") + url), e.what());
            QVERIFY2(e.text().contains(shown, Qt::CaseInsensitive), e.what());
            // One line for the request and one for its failure: the failed transfer is not
            // repeated.
            QTRY_VERIFY(log.lines().size() == 2);
            // value(0) gives an empty string when no warning was logged, so the pattern check
            // below fails with a message instead of indexing out of range.
            const QString warning = log.lines().filter(QStringLiteral(" WARNING | ")).value(0);
            QVERIFY2(QRegularExpression(QStringLiteral(" WARNING \\| Error occurred: .+ %1 \\(\\d+ms\\)$")
                                            .arg(QRegularExpression::escape(url)))
                         .match(warning)
                         .hasMatch(),
                     qPrintable(warning));
        } catch (const std::exception &other) {
            QFAIL(other.what());
        }
    }

    void requestWithoutBaseUrlFailsAtTheTransport()
    {
        // api.init() is not called, so no service address has been set. Building the URL must
        // still succeed, and the failure has to surface as a Transport exception when the request
        // is sent.
        RestClient client(m_transport, m_log);
        BaseNetworkApi api(client);
        const auto outcome = expectFailure<StationException>(client.get(UrlBuilder::build(api.baseUrl(), "/api/bins/7"), {}));
        // This check returns from the test when no matching exception was caught, which protects
        // the dereference on the next line.
        QVERIFY2(outcome.failure, qPrintable(outcome.otherwise));
        QCOMPARE(outcome.failure->kind(), StationException::Kind::Transport);
    }

    void secretsAreLeftOutOfTheLog_data()
    {
        // The values of client_secret and password become "***"; keys, order and the remaining
        // pairs stay as sent, still in their encoded form.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("logged");
        QTest::addRow("password grant")
            << QByteArray("grant_type=password&client_id=station&client_secret=S3cr%26t&username=ann&password=p%40ss+w")
            << "grant_type=password&client_id=station&client_secret=***&username=ann&password=***";
        // The impersonated user stays readable in the log, since masking goes by key.
        QTest::addRow("impersonation")
            << QByteArray("grant_type=client_credentials&client_id=station&client_secret=S3cret&impersonate=ann%40x.com")
            << "grant_type=client_credentials&client_id=station&client_secret=***&impersonate=ann%40x.com";
        // The key is recognised in its percent-encoded spelling but printed the way it was
        // written.
        QTest::addRow("encoded key") << QByteArray("client%5Fsecret=S3cret") << "client%5Fsecret=***";
        QTest::addRow("JSON bodies are logged as they are")
            << QByteArray(R"({"message":"password=x"})") << R"({"message":"password=x"})";
    }

    void secretsAreLeftOutOfTheLog()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, logged);
        QCOMPARE(RestClient::loggedBody(body), logged);
    }

    void tokenRequestLineCarriesNoSecretButTheWireDoes()
    {
        LogListener log(m_log);
        m_server.respond("POST", "/oauth2/token", {200, "OK", "{}"});
        const QByteArray body = "grant_type=password&client_id=station&client_secret=S3cret&username=ann&password=hunter2";
        awaitTask(m_client.post(QUrl(m_server.baseUrl() + "/oauth2/token"), body,
                                {{"Content-Type", "application/x-www-form-urlencoded"}}));
        // Waiting for both lines comes first: the checks for absent secrets would pass trivially
        // on a log that is still empty.
        QTRY_COMPARE(log.lines().size(), 2);
        const QString all = log.lines().join(QLatin1Char('\n'));
        QVERIFY(!all.contains(QStringLiteral("S3cret")));
        QVERIFY(!all.contains(QStringLiteral("hunter2")));
        QVERIFY(log.messages().contains(QStringLiteral("POST %1/oauth2/token body: grant_type=password&client_id=station&"
                                                       "client_secret=***&username=ann&password=***")
                                            .arg(m_server.baseUrl())));
        // Masking applies to the logged copy alone; the server must receive the body byte for
        // byte, or sign-in could not work.
        QCOMPARE(m_server.lastRequest().body, body);
    }

    void pathSegmentsAndQueries_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("segment");
        QTest::addRow("plain barcode stays") << "PB-12345_a.b~c" << "PB-12345_a.b~c";
        // Left as they are, these characters would split the value into a path "A/B", a query "C"
        // and a fragment "D".
        QTest::addRow("reserved characters") << "A/B?C#D" << "A%2FB%3FC%23D";
        // The percent sign itself is encoded, so "50%" cannot be mistaken for the start of an
        // escape. A blank becomes %20 here, unlike the "+" of form encoding.
        QTest::addRow("percent and blank") << "50% off" << "50%25%20off";
        // The letter takes two bytes in UTF-8, C3 and 84; the final 1 is the plain digit after
        // them.
        QTest::addRow("non-ASCII as UTF-8") << QString::fromUtf8("Ä1") << "%C3%841";
    }

    void pathSegmentsAndQueries()
    {
        QFETCH(QString, value);
        QFETCH(QString, segment);
        QCOMPARE(UrlBuilder::pathSegment(value), segment);

        // On the wire the segment arrives exactly as encoded, still one segment.
        m_server.setFallback({200, "OK", "{}"});
        // Encoding a second time would turn "%2F" into "%252F", and decoding would bring back a
        // bare slash; the raw target recorded by the server reveals either.
        awaitTask(m_client.get(UrlBuilder::build(m_server.baseUrl(), "/api/components/" + segment), {}));
        QCOMPARE(m_server.lastRequest().target, ("/api/components/" + segment).toLatin1());
    }

    void dotSegmentsAreRefused()
    {
        // Dots need no escaping, so encoding cannot defuse these two. As a path segment ".." means
        // the parent, which would turn "/api/components/.." into "/api/". Three dots have no such
        // meaning and pass unchanged.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, UrlBuilder::pathSegment(QStringLiteral("..")));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, UrlBuilder::pathSegment(QStringLiteral(".")));
        QCOMPARE(UrlBuilder::pathSegment(QStringLiteral("...")), QStringLiteral("..."));
    }

    void formEncoding()
    {
        // Blanks become "+", while the colon and comma inside the value are percent-encoded.
        QCOMPARE(UrlBuilder::formEncode(QueryMap{{"workflow", "is ready for:ship boxing,in progress:ship boxing"}}),
                 QByteArray("workflow=is+ready+for%3Aship+boxing%2Cin+progress%3Aship+boxing"));
        // A literal plus has to become %2B, because a bare "+" stands for a blank. "&" and "="
        // within a value are escaped too, leaving the bare ones to separate pairs and keys.
        QCOMPARE(UrlBuilder::formEncode(QueryMap{{"a b", "x&y=z+1"}, {"attributes.mailing", "false"}}),
                 QByteArray("a+b=x%26y%3Dz%2B1&attributes.mailing=false"));
    }

private:
    FakeHttpServer m_server;
    // The transport and remote log every client of the test sends with, as the station sets them up.
    QNetworkAccessManager m_transport;
    // Tests that read the log attach a LogListener to this object, including the one that builds a
    // client with its own transport.
    PaperTrailClient m_log;
    // Members are initialised in declaration order, so this one must stay below the transport and
    // the log it is built from. It is also destroyed before them.
    RestClient m_client{m_transport, m_log};
};

// The moc include that follows is needed because a Q_OBJECT class defined in a .cpp file has its
// generated meta-object code compiled into that same file.
STATION_TEST_GUILESS_MAIN(TestRestClient)
#include "tst_rest_client.moc"
