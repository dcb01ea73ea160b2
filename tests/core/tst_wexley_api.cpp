/*
 * Checks WexleyApi over local HTTP: which request bytes it sends, and which value or exception it
 * makes of an answer. A row first registers a canned answer on m_server, then runs the call to its
 * end with awaitTask, then compares the result, the error text or the recorded request. Server,
 * transport, client and API object are set up once in initTestCase and shared, so init clears the
 * server before each row. The last two tests send nothing: they cover decoding a token's payload
 * and writing a token as JSON.
 */
#include "await_task.h"
#include "fake_http_server.h"

#include "core/api/wexley/access_token_payload.h"
#include "core/api/wexley/wexley_api.h"
#include "core/data/json_parse_error.h"
#include "core/network/bad_request_exception.h"
#include "core/network/fetch_data_exception.h"
#include "core/network/paper_trail_client.h"
#include "core/network/rest_client.h"
#include "core/network/unauthorised_exception.h"
#include "test_main.h"

#include <QNetworkAccessManager>
#include <QTest>
#include <qcoro/qcorotask.h>

namespace {

QString base64Url(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// A token whose header and signature are not read; only the payload part matters.
QString jwt(const QByteArray &payloadJson)
{
    return QStringLiteral("eyJhbGciOiJSUzI1NiJ9.") + base64Url(payloadJson) + QStringLiteral(".c2ln");
}

// Gives the text that the error columns are compared with. The pointer form of dynamic_cast yields
// null for a foreign type instead of throwing, so any other exception falls through to what().
QString errorText(const std::exception &e)
{
    if (const auto *custom = dynamic_cast<const CustomException *>(&e))
        return custom->text();
    return QString::fromUtf8(e.what());
}

} // namespace

class TestWexleyApi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_server.listen(), "the fake HTTP server cannot listen on 127.0.0.1");
        RestClient::configureTransport(m_transport);
        m_client.init(QStringLiteral("Quillon-Station"), QStringLiteral("tok-9"), QString());
        // baseUrl() is read only after listen() has succeeded. KY is the location that
        // applicationCodeRequest expects in the request body.
        m_api.init(m_server.baseUrl(), QStringLiteral("KY"));
    }
    void init() { m_server.clear(); }

    // The bodies are compared byte for byte, so key order and the absence of blanks count. An
    // empty request id must drop the requestId key, not send it with an empty value.
    void applicationCodeRequest_data()
    {
        QTest::addColumn<QString>("requestId");
        QTest::addColumn<QByteArray>("body");
        QTest::addRow("with request id") << "Quillon-Station"
                                         << QByteArray(R"({"appId":"2406051234567","location":"KY","category":"KY2",)"
                                                       R"("requestId":"Quillon-Station"})");
        QTest::addRow("without request id")
            << "" << QByteArray(R"({"appId":"2406051234567","location":"KY","category":"KY2"})");
    }

    void applicationCodeRequest()
    {
        QFETCH(QString, requestId);
        QFETCH(QByteArray, body);
        // The answer has to be registered before the call, since awaitTask returns only when the
        // request is over. The 201 shows that success is not limited to status 200.
        m_server.respond("POST", "/api/appcode/generate", {201, "Created", R"({"result":{"code":"483920"}})"});
        QCOMPARE(awaitTask(m_api.fetchApplicationCode("2406051234567", "KY2", requestId)), QStringLiteral("483920"));
        const RecordedRequest request = m_server.lastRequest();
        QCOMPARE(request.body, body);
        // The lists are compared in order, so an added, missing or moved header fails the test.
        QCOMPARE(request.ownHeaderNames(), (QList<QByteArray>{"Accept", "X-Client-Name", "Authorization", "Content-Type"}));
    }

    // A row fills either code or error and leaves the other empty, which is how
    // applicationCodeAnswer tells success from failure. The error column holds only the start of
    // the expected text, so what follows it is not checked.
    void applicationCodeAnswer_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("error");
        QTest::addRow("200") << 200 << QByteArray(R"({"result":{"code":"11"}})") << "11" << "";
        QTest::addRow("numeric code in its text form") << 200 << QByteArray(R"({"result":{"code":12345}})") << "12345" << "";
        // After an HTTP 500 the statusCode in the body decides. Here it says "200", so code 88 is
        // returned as a success; the row without statusCode fails although its body carries a
        // code.
        QTest::addRow("500 whose body says 200")
            << 500 << QByteArray(R"({"statusCode":"200","result":{"code":"88"}})") << "88" << "";
        QTest::addRow("500 whose body says 500")
            << 500 << QByteArray(R"({"statusCode":"500","message":"down"})") << ""
            << "Error During Communication: Failed to generate a appcode: 500 Whatever: down";
        QTest::addRow("403 whose body says 403")
            << 403 << QByteArray(R"({"statusCode":"403"})") << ""
            << "Unauthorised: Failed to generate a appcode: 403 Whatever";
        QTest::addRow("500 without statusCode") << 500 << QByteArray(R"({"result":{"code":"1"}})") << ""
                                                << "Failed to generate a appcode: application code answer: key \"statusCode\"";
        QTest::addRow("500 with a non-numeric statusCode")
            << 500 << QByteArray(R"({"statusCode":"OK"})") << ""
            << "Failed to generate a appcode: application code answer: key \"statusCode\"";
        QTest::addRow("not JSON, even with 200") << 200 << QByteArray("<html/>") << ""
                                                 << "Failed to generate a appcode: the answer is not JSON";
        QTest::addRow("no code") << 200 << QByteArray(R"({"result":{}})") << ""
                                 << "Failed to generate a appcode: application code result: key \"code\"";
    }

    void applicationCodeAnswer()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, code);
        QFETCH(QString, error);
        m_server.respond("POST", "/api/appcode/generate", {status, status == 200 ? "OK" : "Whatever", body});
        try {
            QCOMPARE(awaitTask(m_api.fetchApplicationCode("A1", "LV", "")), code);
            QVERIFY(error.isEmpty());
        } catch (const std::exception &e) {
            // startsWith is true for an empty prefix, so without the isEmpty check an unexpected
            // exception would pass on a success row.
            QVERIFY2(errorText(e).startsWith(error) && !error.isEmpty(), e.what());
        }
    }

    // For an accepted code the raw body is the result, so no column is needed for it. A refusal
    // also arrives with status 200 and is told apart by success being false.
    void authenticateWithApplicationCode_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::addRow("accepted: the body unchanged") << 200 << QByteArray(R"({"success":true,"location":"KY2"})") << "";
        QTest::addRow("refused") << 200 << QByteArray(R"({"success":false,"description":"Code expired"})")
                                 << "Unauthorised: Cannot authenticate: Code expired";
        QTest::addRow("server error") << 500 << QByteArray(R"({"message":"down"})")
                                      << "Error During Communication: Cannot authenticate with code: 500 Whatever: down";
        QTest::addRow("success not a bool") << 200 << QByteArray(R"({"success":"yes"})")
                                            << "Cannot authenticate with code: authentication answer: key \"success\"";
    }

    void authenticateWithApplicationCode()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        m_server.respond("POST", "/api/appcode/authenticate", {status, status == 200 ? "OK" : "Whatever", body});
        try {
            QCOMPARE(awaitTask(m_api.authenticateWithApplicationCode("483920")), QString::fromUtf8(body));
            QVERIFY(error.isEmpty());
        } catch (const std::exception &e) {
            QVERIFY2(!error.isEmpty() && errorText(e).startsWith(error), e.what());
            // Only the refused row has the word false in its body, so this picks it out and checks
            // the exception's type as well as its text.
            if (status == 200 && body.contains("false"))
                QVERIFY(dynamic_cast<const UnauthorisedException *>(&e));
        }
        // Stands after the try block so that the request is checked on failure rows too.
        QCOMPARE(m_server.lastRequest().body, QByteArray(R"({"code":"483920"})"));
    }

    // The forms fix the field order and the escaping: & becomes %26, = becomes %3D, @ becomes %40,
    // a blank becomes + and a typed + becomes %2B. The password "p w+" is therefore sent as
    // p+w%2B.
    void tokenRequests_data()
    {
        QTest::addColumn<bool>("impersonate");
        QTest::addColumn<QByteArray>("form");
        QTest::addRow("service account login")
            << false
            << QByteArray("grant_type=password&client_id=station&client_secret=s%26cr%3Dt&username=svc%40example.com"
                          "&password=p+w%2B");
        QTest::addRow("impersonating the operator")
            << true
            << QByteArray("grant_type=client_credentials&client_id=station&client_secret=s%26cr%3Dt"
                          "&impersonate=ann%40example.com");
    }

    void tokenRequests()
    {
        QFETCH(bool, impersonate);
        QFETCH(QByteArray, form);
        // The payload has upn but no email, and a number among its roles, so the checks below also
        // cover the fallback for the address and the conversion of 1 to "1".
        const QString access = jwt(R"({"exp":1717600000,"nbf":1717596400,"upn":"ann@example.com","roles":["a",1]})");
        m_server.respond("POST", "/oauth2/token",
                         {200, "OK",
                          QStringLiteral(R"({"access_token":"%1","token_type":"Bearer","expires_in":3600})")
                              .arg(access)
                              .toUtf8()});
        const WexleyToken token = impersonate
            ? awaitTask(m_api.fetchTokenByImpersonating("station", "s&cr=t", "ann@example.com"))
            : awaitTask(m_api.fetchTokenByLogin("svc@example.com", "p w+", "station", "s&cr=t"));

        const RecordedRequest request = m_server.lastRequest();
        QCOMPARE(request.body, form);
        // No Authorization header is expected, although the client was given a token in
        // initTestCase; the credentials travel in the form.
        QCOMPARE(request.ownHeaderNames(), (QList<QByteArray>{"Accept", "X-Client-Name", "Content-Type"}));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(token.accessToken, access);
        QCOMPARE(token.expiresIn, 3600);
        QCOMPARE(token.tokenType, std::optional<QString>(QStringLiteral("Bearer")));
        QCOMPARE(token.refreshToken, std::nullopt);
        QCOMPARE(token.payload.exp, 1717600000);
        QCOMPARE(token.payload.email, QStringLiteral("ann@example.com"));
        QCOMPARE(token.payload.roles, (QStringList{"a", "1"}));
    }

    void tokenFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::addRow("refused grant")
            << 400 << QByteArray(R"({"message":"invalid_grant","errors":[{"code":"E1"},{"code":"E2"}]})")
            << "Invalid Request: Cannot fetch Wexley token: 400 Whatever: invalid_grant, E1, E2";
        QTest::addRow("no access token") << 200 << QByteArray(R"({"expires_in":3600})")
                                         << "Cannot fetch Wexley token: WexleyToken";
        // The answer itself is well formed; the wrong type sits inside the token, where exp is a
        // string. The payload is decoded while the answer is read, so the fetch itself fails.
        QTest::addRow("claim of the wrong type")
            << 200
            << QStringLiteral(R"({"access_token":"%1","expires_in":3600})").arg(jwt(R"({"exp":"soon"})")).toUtf8()
            << "Cannot fetch Wexley token: AccessTokenPayload";
    }

    void tokenFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        m_server.respond("POST", "/oauth2/token", {status, status == 200 ? "OK" : "Whatever", body});
        try {
            awaitTask(m_api.fetchTokenByLogin("u", "p", "c", "s"));
            QFAIL("a bad token answer was accepted");
        } catch (const std::exception &e) {
            QVERIFY2(errorText(e).startsWith(error), e.what());
        }
    }

    // Failing rows carry filler values, because a row must fill every column; payloadClaims
    // returns before comparing them. The qint64 casts are needed because Qt Test wants a value's
    // type to match its column, and a plain 0 is an int.
    void payloadClaims_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<qint64>("exp");
        QTest::addColumn<qint64>("nbf");
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("fails");

        // Without a dot there is no payload to decode. Such a token is accepted with zero times
        // and an empty address, not treated as an error.
        QTest::addRow("one part gives the defaults") << "opaque-token" << qint64(0) << qint64(0) << "" << false;
        QTest::addRow("email wins over upn")
            << jwt(R"({"exp":20,"nbf":10,"email":"e@x.com","upn":"u@x.com"})") << qint64(20) << qint64(10) << "e@x.com"
            << false;
        QTest::addRow("upn when email is absent")
            << jwt(R"({"exp":20,"nbf":10,"upn":"u@x.com"})") << qint64(20) << qint64(10) << "u@x.com" << false;
        // ">>>???" encodes to "Pj4-Pz8_": both URL-safe characters, and no padding.
        QTest::addRow("URL-safe alphabet without padding")
            << jwt(R"({"exp":20,"nbf":10,"name":">>>???","email":"e@x.com"})") << qint64(20) << qint64(10)
            << "e@x.com" << false;
        QTest::addRow("padded payload") << QStringLiteral("h.") + QString::fromLatin1(QByteArray(R"({"exp":5})").toBase64())
                                        << qint64(5) << qint64(0) << "" << false;
        QTest::addRow("roles not a list") << jwt(R"({"exp":20,"roles":"admin"})") << qint64(0) << qint64(0) << ""
                                          << true;
        QTest::addRow("exp not an integer") << jwt(R"({"exp":20.5})") << qint64(0) << qint64(0) << "" << true;
        QTest::addRow("payload not base64") << "h.%%%.s" << qint64(0) << qint64(0) << "" << true;
        QTest::addRow("payload not JSON") << QStringLiteral("h.") + base64Url("not json") << qint64(0) << qint64(0)
                                          << "" << true;
    }

    void payloadClaims()
    {
        QFETCH(QString, token);
        QFETCH(qint64, exp);
        QFETCH(qint64, nbf);
        QFETCH(QString, email);
        QFETCH(bool, fails);
        if (QTest::currentDataTag() == QByteArrayLiteral("URL-safe alphabet without padding")) {
            const QString payload = token.section(QLatin1Char('.'), 1, 1);
            QVERIFY(payload.contains(QLatin1Char('-')) && payload.contains(QLatin1Char('_')));
            QVERIFY(payload.size() % 4 != 0);
        }
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(JsonParseError, AccessTokenPayload::fromJson(token));
            return;
        }
        const AccessTokenPayload payload = AccessTokenPayload::fromJson(token);
        QCOMPARE(payload.exp, exp);
        QCOMPARE(payload.nbf, nbf);
        QCOMPARE(payload.email, email);
    }

    // The whole text is compared, so key order counts. The unset token_type is written as null
    // instead of being left out, and the decoded payload gets no key.
    void tokenJsonKeepsItsKeys()
    {
        WexleyToken token;
        token.accessToken = QStringLiteral("a.b.c");
        token.expiresIn = 60;
        token.refreshToken = QStringLiteral("r");
        QCOMPARE(QString::fromStdString(token.toJson().dump()),
                 QStringLiteral(R"({"access_token":"a.b.c","token_type":null,"expires_in":60,"refresh_token":"r"})"));
    }

private:
    // Members are constructed in the order they are declared: the client takes the transport and
    // the log, and the API takes the client. Moving a user above what it uses would hand it an
    // object not yet constructed. Destruction runs in reverse, so users go first.
    FakeHttpServer m_server;
    // The transport and remote log the clients send with, as the station sets them up.
    QNetworkAccessManager m_transport;
    PaperTrailClient m_log;
    RestClient m_client{m_transport, m_log};
    WexleyApi m_api{m_client};
};

// The .moc include that follows is needed because a Q_OBJECT class is declared in a .cpp. The
// generated code must come after the class to see its definition.
STATION_TEST_GUILESS_MAIN(TestWexleyApi)
#include "tst_wexley_api.moc"
