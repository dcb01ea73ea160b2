// Smoke test of the stand-in site: starts the real simulator binary and talks
// raw HTTP to it, one request per service family plus the behaviours the
// station's tests lean on (auth, transitions, reset, faults, sign-in codes).
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTest>

#include <amqp.h>
#include <amqp_tcp_socket.h>

#include <nlohmann/json.hpp>

using ordered_json = nlohmann::ordered_json;

namespace {

// Outcome of one exchange. A status of 0 means that no complete response header arrived, either
// because the connection failed or because the peer closed early; the reset fault in faults() is
// recognised by exactly that value.
struct Reply {
    int status = 0;
    QByteArray body;
    qint64 elapsedMs = 0;
    // Parses without exceptions: malformed or empty input gives a discarded value, for which
    // is_object() and is_array() are false. Calling value() or operator[] with a key on such a
    // result throws, so tests that cannot count on an object check the type first.
    ordered_json json() const { return ordered_json::parse(body.toStdString(), nullptr, false); }
};

using Headers = QList<QPair<QByteArray, QByteArray>>;

/// One request on its own connection, written and read byte for byte.
Reply http(quint16 port, const QByteArray &method, const QByteArray &target, const Headers &headers = {},
           const QByteArray &body = {})
{
    Reply reply;
    // Started before the connect, so elapsedMs covers connecting, sending and reading to the end.
    // It keeps its 0 when the connection fails.
    QElapsedTimer timer;
    timer.start();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return reply;
    // "Connection: close" makes the closing of the socket the end of the body. That is why nothing
    // below parses Content-Length or chunks; with a connection kept open, the read loop would sit
    // out its timeout instead.
    QByteArray request = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    for (const auto &[name, value] : headers)
        request += name + ": " + value + "\r\n";
    // The length is sent even for an empty body, as "Content-Length: 0", and the blank line after
    // it ends the headers. A caller must not pass a Content-Length of its own, or the request
    // would carry two.
    request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    socket.write(request);
    QByteArray raw;
    // Collects pieces until the peer closes or stays silent for 15 seconds. The limit applies to
    // each wait, not to the whole reply, so a slow but steady answer can take longer.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(15000))
        raw += socket.readAll();
    // Bytes that came in together with the close can still be in the socket's buffer after the
    // loop has ended, and without this read the tail of a reply could be lost.
    raw += socket.readAll();
    reply.elapsedMs = timer.elapsed();
    const qsizetype headerEnd = raw.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return reply;
    // Takes the second word of the status line: "HTTP/1.1 404 Not Found" gives 404. If there is no
    // second word, value(1) is empty and the status becomes 0.
    reply.status = raw.left(headerEnd).split(' ').value(1).toInt();
    // Skips the four bytes of the blank-line separator. The announced length is not compared with
    // what arrived, so a body cut short is returned as it came, which the cut fault in faults()
    // depends on.
    reply.body = raw.mid(headerEnd + 4);
    return reply;
}

QByteArray jsonBody(const ordered_json &value)
{
    // dump() without arguments writes compact JSON, with no blanks after colons or commas.
    return QByteArray::fromStdString(value.dump());
}

/// The headers of a station's token request.
const Headers kTokenHeaders = {{"Accept", "*/*"}, {"X-Client-Name", "Quillon-Station"},
                               {"Content-Type", "application/x-www-form-urlencoded"}};

/// The simulator process, on ephemeral ports, killed at the end of the test.
class Sim
{
public:
    // Runs before m_process itself is destroyed, so the child is gone by then. It is first asked
    // to terminate and gets 5 seconds, then it is killed; the last wait lets QProcess collect the
    // exit and returns at once if the process has already finished.
    ~Sim()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

    /// Empty on success, else what went wrong (naming the simulator).
    QString start(const QStringList &arguments = {})
    {
        // The path of the binary comes from the environment, so a run without it fails in
        // initTestCase() with this text rather than with a vague start error.
        const QString program = qEnvironmentVariable("QUILLON_SIM");
        if (program.isEmpty())
            return "QUILLON_SIM is not set: the site simulator (quillon-site-sim) is required";
        m_process.start(program, arguments);
        if (!m_process.waitForStarted(5000))
            return "cannot start the site simulator " + program + ": " + m_process.errorString();
        QByteArray out;
        // The READY line may arrive in several pieces, so output is gathered up to the first
        // newline. waitForReadyRead() also returns false when the process exits, and then the
        // message carries what it wrote to stderr.
        while (!out.contains('\n')) {
            if (!m_process.waitForReadyRead(15000))
                return "the site simulator printed no READY line; stderr: " + m_process.readAllStandardError();
            out += m_process.readAllStandardOutput();
        }
        const QByteArray line = out.left(out.indexOf('\n'));
        if (!line.startsWith("READY "))
            return "unexpected first line from the site simulator: " + line;
        // The six characters skipped are "READY " with its blank, and the rest of the line is a
        // JSON object with the ports. It is kept whole because later tests read more from it, such
        // as baseUrl and log.
        ready = ordered_json::parse(line.mid(6).toStdString(), nullptr, false);
        if (!ready.is_object() || !ready.contains("http"))
            return "malformed READY line: " + line;
        port = ready["http"].get<quint16>();
        s3Port = ready["s3"].get<quint16>();
        return {};
    }

    // get() and post() talk to the main port. Other methods, and requests to the store's port,
    // call http() directly with the port they need.
    Reply get(const QByteArray &target, const Headers &headers = {}) { return http(port, "GET", target, headers); }
    Reply post(const QByteArray &target, const QByteArray &body, const Headers &headers = {})
    {
        return http(port, "POST", target, headers, body);
    }

    /// A token from the identity service, as a station gets it when an operator signs in.
    QByteArray operatorToken(const QByteArray &email = "operator@quillon.test")
    {
        const Reply reply = post("/wexley/oauth2/token",
                                 "grant_type=client_credentials&client_id=quillon-station&client_secret=SimClientSecret1"
                                 "&impersonate=" + email.toPercentEncoding(),
                                 kTokenHeaders);
        const ordered_json token = reply.json();
        // An empty result stands for any reply without an access_token, including one that is not
        // JSON. Callers that need the reason have to make the request themselves.
        return token.is_object() && token.contains("access_token")
                   ? QByteArray::fromStdString(token["access_token"].get<std::string>())
                   : QByteArray();
    }

    ordered_json ready;
    // Both ports stay 0 until start() has read the READY line, so no request can succeed before
    // that.
    quint16 port = 0;
    quint16 s3Port = 0;

private:
    QProcess m_process;
};

// Decodes the middle one of a token's dot-separated parts, the claims: of "aaa.bbb.ccc" it reads
// "bbb". The signature is not checked here. A token without a second part gives empty text and so
// a discarded value.
ordered_json claimsOf(const QByteArray &token)
{
    const auto decoded = QByteArray::fromBase64Encoding(token.split('.').value(1), QByteArray::Base64UrlEncoding);
    return ordered_json::parse(decoded.decoded.toStdString(), nullptr, false);
}

/// A time as the station reads it: "T" or a blank, fraction and zone optional, local time without a zone.
QDateTime readTime(const std::string &text)
{
    QString iso = QString::fromStdString(text);
    // Index 10 is the character after a ten-character date such as "2024-01-31", at 0 to 9.
    // Overwriting it with "T" makes both spellings parse as ISO. The text must therefore be longer
    // than 10 characters.
    iso[10] = QLatin1Char('T');
    return QDateTime::fromString(iso, Qt::ISODateWithMs);
}

/// The headers a station sends with its token.
Headers bearer(const QByteArray &token)
{
    // The content type is given for GET requests as well: in strict mode the simulator answers 400
    // when it is missing, as strictRefusals() shows.
    return {{"Accept", "*/*"}, {"X-Client-Name", "Quillon-Station"}, {"Authorization", "Bearer " + token},
            {"Content-Type", "application/json"}};
}


} // namespace

// Qt Test runs the private slots as tests. They share one simulator and one operator token, and
// init() resets the simulator's data before each of them, so a test may change data freely but has
// to undo a change of mode. Tests that need other start flags run a second Sim of their own.
class SimSmokeTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The simulator writes a station configuration to m_configPath while starting;
        // writtenConfigHasTheStationsFormat() reads that file later. If this function fails, Qt
        // Test does not go on to the other tests.
        const QString problem = m_sim.start({"--write-config", m_configPath});
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        m_token = m_sim.operatorToken();
        QVERIFY2(!m_token.isEmpty(), "the identity service gave no token");
    }

    // Qt Test calls this before each test function and also before each data row, so rows do not
    // see each other's changes. Counts such as the single print job in sablewayAndLabelPrinter()
    // rely on it.
    void init() { QCOMPARE(m_sim.post("/_sim/reset", {}).status, 200); }

    void tokensAreJwtShaped()
    {
        const ordered_json claims = claimsOf(m_token);
        // claimsOf() returns a discarded value for a token of another shape, and the lookups below
        // would throw on it.
        QVERIFY(claims.is_object());
        QCOMPARE(claims.value("email", std::string()), std::string("operator@quillon.test"));
        QCOMPARE(claims.value("upn", std::string()), std::string("operator@quillon.test"));
        // The token must expire after the moment from which it is valid; its exact lifetime is
        // left open here, unlike that of the sign-in codes in applicationCodes().
        QVERIFY(claims["exp"].get<qint64>() > claims["nbf"].get<qint64>());

        // The service account's token names its user by upn alone.
        const Reply login = m_sim.post("/wexley/oauth2/token",
                                       "grant_type=password&client_id=quillon-station&client_secret=SimClientSecret1"
                                       "&username=station-service%40quillon.test&password=sim-service-password",
                                       kTokenHeaders);
        QCOMPARE(login.status, 200);
        const ordered_json serviceClaims = claimsOf(QByteArray::fromStdString(login.json()["access_token"].get<std::string>()));
        QVERIFY(!serviceClaims.contains("email"));
        QCOMPARE(serviceClaims.value("upn", std::string()), std::string("station-service@quillon.test"));

        const Reply wrongPassword = m_sim.post("/wexley/oauth2/token",
                                               "grant_type=password&client_id=quillon-station&client_secret=SimClientSecret1"
                                               "&username=station-service%40quillon.test&password=nope",
                                               kTokenHeaders);
        // A failed password grant is a 400 with a JSON message, not a 401, so a client has to look
        // at the message to tell bad credentials from a bad request.
        QCOMPARE(wrongPassword.status, 400);
        QCOMPARE(wrongPassword.json().value("message", std::string()), std::string("invalid_grant"));
    }

    // Each row is one request and what must come back. The "contains" text is searched in the raw
    // body, so quotes and spacing count: "\"id\":20001" matches only JSON written without a blank
    // after the colon.
    void serviceFamilies_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contains");

        QTest::addRow("LV press sheet") << QByteArray("GET") << QByteArray("/quillon/lv/api/press-sheets/10002")
                                        << QByteArray() << 200 << QByteArray("\"is ready for:boxing\"");
        QTest::addRow("LV positions") << QByteArray("GET") << QByteArray("/quillon/lv/api/press-sheets/10002/positions")
                                      << QByteArray() << 200 << QByteArray("\"is_reprinted\":true");
        QTest::addRow("KY has its own data") << QByteArray("GET") << QByteArray("/quillon/ky/api/press-sheets/20001")
                                             << QByteArray() << 200 << QByteArray("\"id\":20001");
        QTest::addRow("KY2 has its own data") << QByteArray("GET") << QByteArray("/quillon/ky2/api/press-sheets/30001")
                                              << QByteArray() << 200 << QByteArray("\"id\":30001");
        // Sheet 20001 is found under ky a few rows above and must be unknown under lv, which shows
        // that the locations do not share their data.
        QTest::addRow("LV does not know a KY sheet") << QByteArray("GET") << QByteArray("/quillon/lv/api/press-sheets/20001")
                                                     << QByteArray() << 404 << QByteArray("errorMessage");
        QTest::addRow("phantom boxes") << QByteArray("GET") << QByteArray("/quillon/lv/api/product-boxes?barcode-starts-with=L-")
                                       << QByteArray() << 200 << QByteArray("\"L-3\"");
        QTest::addRow("non-printable order items")
            << QByteArray("GET")
            << QByteArray("/quillon/lv/api/order-items?per_page=100&printable=false&attributes.mailing=false"
                          "&min-quantity-to-box=1&status=valid&item-status=valid")
            << QByteArray() << 200 << QByteArray("Lanyard");
        // The query is form-encoded: "+" is a blank, "%3A" a colon and "%2C" a comma. The workflow
        // filter therefore reads "is ready for:ship boxing,in progress:ship boxing", two states in
        // one parameter.
        QTest::addRow("ship groups in ship boxing")
            << QByteArray("GET")
            << QByteArray("/quillon/lv/api/ship-groups?per_page=100&workflow=is+ready+for%3Aship+boxing%2Cin+progress%3Aship+boxing")
            << QByteArray() << 200 << QByteArray("SG30002");
        QTest::addRow("packing list") << QByteArray("GET") << QByteArray("/quillon/lv/api/ship-groups/SB30003/labels/packing-list")
                                      << QByteArray() << 200 << QByteArray("\"label\"");
        QTest::addRow("printers") << QByteArray("GET") << QByteArray("/quillon/lv/api/printers") << QByteArray() << 200
                                  << QByteArray("/label-printer/Zebra-LV-1");
        // The raw string needs its own delimiter x, because the text contains )" after the
        // version, which would end a plain R"( literal early.
        QTest::addRow("note") << QByteArray("POST") << QByteArray("/quillon/lv/api/product-boxes/PB20001/notes")
                              << QByteArray(R"x({"message":"Scan on Quillon-Station (1.0)"})x") << 201 << QByteArray("Scan on");
        QTest::addRow("dravo basket") << QByteArray("GET") << QByteArray("/dravo/api/v1/LV/basket/jobouterid/10003")
                                      << QByteArray() << 200 << QByteArray("\"substrateWidth\":12");
        QTest::addRow("dravo machines of KY") << QByteArray("GET") << QByteArray("/dravo/api/v1/KY/machines") << QByteArray()
                                              << 200 << QByteArray("shortName");
        QTest::addRow("kelvane boxes") << QByteArray("GET") << QByteArray("/kelvane/api/v1/LV/boxes") << QByteArray() << 200
                                       << QByteArray("\"Type\":\"S\"");
        QTest::addRow("kelvane table") << QByteArray("GET") << QByteArray("/kelvane/api/v1/LV/table/PT-A") << QByteArray()
                                       << 200 << QByteArray("lot-bad");
        QTest::addRow("varrick tag") << QByteArray("GET") << QByteArray("/varrick/api/v1/LV/getTagInfo/TG70000102")
                                     << QByteArray() << 200 << QByteArray("\"boxType\":\"S\"");
        QTest::addRow("varrick new sheet") << QByteArray("POST") << QByteArray("/varrick/api/v1/LV/CreateSheet")
                                           << QByteArray(R"({"tagQty":30,"type":"S","rows":10,"columns":3})") << 200
                                           << QByteArray("\"tagsQuantity\":30");
        QTest::addRow("hobbin") << QByteArray("GET") << QByteArray("/hobbin/api/health") << QByteArray() << 200
                                << QByteArray("ok");
        // The signature at the start of a PNG file contains the letters "PNG", and a PDF begins
        // with "%PDF-". The two file rows thus check real file content, not just the status.
        QTest::addRow("preview image") << QByteArray("GET") << QByteArray("/files/preview/5001-2-front.png") << QByteArray()
                                       << 200 << QByteArray("PNG");
        QTest::addRow("UV file") << QByteArray("GET") << QByteArray("/files/uv/10003_uv_front.pdf") << QByteArray() << 200
                                 << QByteArray("%PDF-");
    }

    void serviceFamilies()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QByteArray, contains);
        // The operator's token goes along with all rows, whether or not the family asks for one;
        // refusals() covers requests without it.
        const Reply reply = http(m_sim.port, method, target, bearer(m_token), body);
        QVERIFY2(reply.status == status, qPrintable(QString("%1: %2").arg(reply.status).arg(QString::fromUtf8(reply.body))));
        // Shows at most the first 400 bytes on failure, which keeps a long listing or an image out
        // of the log.
        QVERIFY2(reply.body.contains(contains), reply.body.left(400).constData());
    }

    void sablewayAndLabelPrinter()
    {
        // This service takes a client name and a key in its own headers, so no bearer token is
        // sent.
        const Headers client = {{"X-Sableway-Client", "client-lv"}, {"X-Sableway-ApiKey", "0f026402f9de8fe0b426ccca77f01f19"},
                                {"Content-Type", "application/json"}};
        const Reply labels = m_sim.get("/sableway/api/v1/shipping/order/5052/labels/1ZSIM00000000000001", client);
        QCOMPARE(labels.status, 200);
        const ordered_json shipments = labels.json();
        // Must come before shipments[0], since indexing an empty array through a const value is
        // undefined.
        QVERIFY(shipments.is_array() && !shipments.empty());
        // The label travels as base64 inside the JSON. Decoded, it is ZPL, where ^XA opens a
        // label, ^XZ closes it and ^BC prints a Code 128 barcode. The end is compared after
        // trimming, so a trailing newline does no harm.
        const QByteArray zpl = QByteArray::fromBase64(QByteArray::fromStdString(shipments[0]["data"].get<std::string>()));
        QVERIFY2(zpl.startsWith("^XA") && zpl.trimmed().endsWith("^XZ") && zpl.contains("^BC"), zpl.constData());

        // Same client and same order as above with only the key changed, so the 401 can be due to
        // nothing but the key.
        const Reply wrongKey = m_sim.get("/sableway/api/v1/shipping/order/5052/labels/1ZSIM00000000000001",
                                         {{"X-Sableway-Client", "client-lv"}, {"X-Sableway-ApiKey", "0000"},
                                          {"Content-Type", "application/json"}});
        QCOMPARE(wrongKey.status, 401);

        // The label printer's endpoint takes the raw label and the control API hands it back.
        QCOMPARE(m_sim.post("/label-printer/Zebra-LV-1", zpl).status, 200);
        // Print jobs come back as base64 strings in an array. Exactly one is expected because
        // init() has just reset the simulator, and its bytes must equal those posted, unaltered by
        // the round trip.
        const ordered_json jobs = m_sim.get("/_sim/print-jobs").json();
        QVERIFY(jobs.is_array() && jobs.size() == 1);
        QCOMPARE(QByteArray::fromBase64(QByteArray::fromStdString(jobs[0].get<std::string>())), zpl);
    }

    // An empty email means that the request is sent without token; otherwise refusals() signs in
    // as that operator. The KY operator rows show where such a token counts: refused with 403 at
    // LV, accepted at KY and at KY2.
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("email");
        QTest::addColumn<int>("status");

        QTest::addRow("quillon without token") << QByteArray("/quillon/lv/api/bins/A12") << QByteArray() << 401;
        QTest::addRow("dravo without token") << QByteArray("/dravo/api/v1/LV/machines") << QByteArray() << 401;
        QTest::addRow("kelvane without token") << QByteArray("/kelvane/api/v1/LV/tables") << QByteArray() << 401;
        QTest::addRow("varrick without token") << QByteArray("/varrick/api/v1/LV/PressSheet/700001") << QByteArray() << 401;
        QTest::addRow("KY operator at LV") << QByteArray("/quillon/lv/api/bins/A12") << QByteArray("ky.operator@quillon.test") << 403;
        QTest::addRow("KY operator at KY2") << QByteArray("/quillon/ky2/api/press-sheets/30001")
                                            << QByteArray("ky.operator@quillon.test") << 200;
        QTest::addRow("KY operator at the KY tag service") << QByteArray("/varrick/api/v1/KY/PressSheet/710001")
                                                           << QByteArray("ky.operator@quillon.test") << 200;
    }

    void refusals()
    {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, email);
        QFETCH(int, status);
        // Without an email no headers at all are sent. The answer is still 401 and not strict
        // mode's 400 for missing headers, so the token is checked first.
        const Headers headers = email.isEmpty() ? Headers{} : bearer(m_sim.operatorToken(email));
        const Reply reply = m_sim.get(target, headers);
        QVERIFY2(reply.status == status, reply.body.constData());
        if (status == 401)
            QVERIFY(reply.json().contains("message"));

        // A forged token is refused like a missing one.
        if (email.isEmpty()) {
            // Replaces the last two characters with "AA". Header and claims stay intact and the
            // length is unchanged, so just the end of the signature differs. This runs for the
            // rows without an email, on the same target that has just refused a request without
            // token.
            QByteArray forged = m_token;
            forged.chop(2);
            QCOMPARE(m_sim.get(target, bearer(forged + "AA")).status, 401);
        }
    }

    // Follows a sign-in code through its life: it is generated, listed on the control API,
    // redeemed once and then refused.
    void applicationCodes()
    {
        const Reply generated = m_sim.post("/wexley/api/appcode/generate",
                                           R"({"appId":"1718000000000","location":"LV","category":"LV","requestId":"Quillon-Station"})",
                                           bearer(m_token));
        QCOMPARE(generated.status, 200);
        const ordered_json answer = generated.json();
        // The answer repeats the status inside its body, and there it is the string "200", not a
        // number.
        QCOMPARE(answer.value("statusCode", std::string()), std::string("200"));
        const QByteArray code = QByteArray::fromStdString(answer["result"]["code"].get<std::string>());
        QVERIFY2(code.size() > 200, "a sign-in code must be told apart from entity codes by its length");
        const ordered_json claims = claimsOf(code);
        // The difference of the two claims is the lifetime in seconds: a code is good for two
        // minutes.
        QCOMPARE(claims["exp"].get<qint64>() - claims["nbf"].get<qint64>(), qint64(120));

        const ordered_json codes = m_sim.get("/_sim/app-codes").json();
        QVERIFY(!codes.empty());
        // The control API lists codes oldest first, so the one just generated is the last.
        QCOMPARE(codes.back()["appId"].get<std::string>(), std::string("1718000000000"));

        // The nested braces make an object, {"code":"..."}, since nlohmann reads a list of pairs
        // that start with a string as keys and values.
        const QByteArray request = jsonBody({{"code", code.toStdString()}});
        const ordered_json first = m_sim.post("/wexley/api/appcode/authenticate", request, bearer(m_token)).json();
        // The defaults passed to value() are chosen to fail: false where success is expected and
        // true where it is not. A reply without the key thus fails the comparison in both places.
        QCOMPARE(first.value("success", false), true);
        QCOMPARE(first["appId"].get<std::string>(), std::string("1718000000000"));
        QCOMPARE(first["user"]["email"].get<std::string>(), std::string("operator@quillon.test"));
        // The very same request a second time. A code can be redeemed once, and the refusal
        // explains itself in "description".
        const ordered_json again = m_sim.post("/wexley/api/appcode/authenticate", request, bearer(m_token)).json();
        QCOMPARE(again.value("success", true), false);
        QVERIFY(again.contains("description"));
        // No token and no other headers are sent, and the missing token decides the answer: 401.
        QCOMPARE(m_sim.post("/wexley/api/appcode/generate", R"({"appId":"x"})").status, 401);
    }

    void transitionsAdvanceAndResetRestores()
    {
        const Headers auth = bearer(m_token);
        // Sends one transition for sheet 10001. The note is included even though it is empty,
        // because strict mode refuses a transition without that key.
        auto send = [&](const char *transition) {
            return m_sim.post("/quillon/lv/api/press-sheets/10001/transition",
                              jsonBody({{"transition", transition}, {"note", ""}}), auth);
        };
        QCOMPARE(send("start:printing:front").status, 200);
        const Reply stopped = send("stop:printing:front");
        QCOMPARE(stopped.status, 200);
        // The workflow is an array of steps. Stopping the front print changes two of them: entry 1
        // becomes done and entry 2, the back print, becomes ready.
        const ordered_json workflow = stopped.json()["workflow"];
        QCOMPARE(workflow[1].get<std::string>(), std::string("done:printing:front"));
        QCOMPARE(workflow[2].get<std::string>(), std::string("is ready for:printing:back"));

        // The front is already done, so stopping it again conflicts with the sheet's state and
        // gives 409. The next request differs in kind: "start:printing_back", with an underscore
        // for the second colon, is not accepted as a transition and gives 400.
        const Reply conflict = send("stop:printing:front");
        QCOMPARE(conflict.status, 409);
        QVERIFY(conflict.json().contains("message"));
        QCOMPARE(send("start:printing_back").status, 400);

        // A box's binning that is cancelled goes back to waiting for its bin.
        QCOMPARE(m_sim.post("/quillon/lv/api/product-boxes/PB20001/transition",
                            R"({"transition":"start:binning","note":""})", auth).status, 200);
        const Reply aborted = m_sim.post("/quillon/lv/api/product-boxes/PB20001/transition",
                                         R"({"transition":"abort:binning","note":""})", auth);
        QCOMPARE(aborted.json()["workflow"][1].get<std::string>(), std::string("is ready for:binning"));

        // A reset in the middle of the test, after the sheet has been moved on. The token obtained
        // before it is still accepted for the next request, so m_token can serve the whole run.
        QCOMPARE(m_sim.post("/_sim/reset", {}).status, 200);
        const ordered_json fresh = m_sim.get("/quillon/lv/api/press-sheets/10001", auth).json();
        QCOMPARE(fresh["workflow"][1].get<std::string>(), std::string("is ready for:printing:front"));
    }

    void creationsChangeTheData()
    {
        const Headers auth = bearer(m_token);
        const Reply created = m_sim.post("/quillon/lv/api/press-sheets/10002/create-product-box",
                                         R"({"barcode":"TG70000120","box_type":"S","positions":[1,2]})", auth);
        QCOMPARE(created.status, 201);
        // The quantity of the new box is the total for the two positions named in the request, 1
        // and 2.
        QCOMPARE(created.json()["quantity"].get<int>(), 400);
        // Names another position but the same barcode, and is refused with 409 since that barcode
        // is now taken.
        QCOMPARE(m_sim.post("/quillon/lv/api/press-sheets/10002/create-product-box",
                            R"({"barcode":"TG70000120","positions":[3]})", auth).status, 409);
        // The effect shows in a different resource: after the box was made from the sheet, item 1
        // of order 5003 has nothing left to box.
        const ordered_json item = m_sim.get("/quillon/lv/api/orders/5003/items/1", auth).json();
        QCOMPARE(item["quantity_to_box"].get<int>(), 0);

        // Taking the last lot off a packer table removes the table.
        QCOMPARE(m_sim.post("/kelvane/api/v1/LV/table/PT-B/remove", R"({"itemsIds":["lot-b1"]})", auth).status, 200);
        QCOMPARE(m_sim.get("/kelvane/api/v1/LV/table/PT-B", auth).status, 404);
    }

    // A box the group holds already is no add: a repeat is refused, never taken twice.
    void shipGroupAddOfABoxItHoldsIsRefused()
    {
        const Headers auth = bearer(m_token);
        const QByteArray target = "/quillon/lv/api/ship-groups/SG30002/update";
        const QByteArray add = R"({"product_boxes":[{"barcode":"P7-3"}]})";
        // The first add succeeds and the repeat sends the identical body, so the difference
        // between 200 and 409 comes from the group's own state. The refusal must name both the box
        // and the group.
        QCOMPARE(http(m_sim.port, "PATCH", target, auth, add).status, 200);
        const Reply repeat = http(m_sim.port, "PATCH", target, auth, add);
        QCOMPARE(repeat.status, 409);
        QVERIFY2(repeat.body.contains("P7-3 is already in ship group SG30002"), repeat.body.constData());
        QCOMPARE(http(m_sim.port, "PATCH", target, auth, R"({"product_boxes":[{"barcode":"Q9"}]})").status, 409);
    }

    // Registers faults through the control API and checks what a client then sees. A fault applies
    // to paths that begin with its "path": one for "/quillon/lv/api/bins" also hits
    // "/quillon/lv/api/bins/A12".
    void faults()
    {
        const Headers auth = bearer(m_token);
        // A counted fault: with fail503 at 2 the next two requests fail and the third gets the
        // ordinary answer again, which is how a client's retries can be tested.
        QCOMPARE(m_sim.post("/_sim/faults", R"({"path":"/quillon/lv/api/bins","fail503":2})").status, 200);
        QCOMPARE(m_sim.get("/quillon/lv/api/bins/A12", auth).status, 503);
        QCOMPARE(m_sim.get("/quillon/lv/api/bins/A12", auth).status, 503);
        QCOMPARE(m_sim.get("/quillon/lv/api/bins/A12", auth).status, 200);

        QCOMPARE(m_sim.post("/_sim/faults", R"({"path":"/dravo","latencyMs":400})").status, 200);
        const Reply slow = m_sim.get("/dravo/api/v1/LV/machines", auth);
        QCOMPARE(slow.status, 200);
        // Just a lower bound is checked. The measured time includes connecting and reading, so it
        // may exceed the 400 ms by any amount on a busy machine.
        QVERIFY2(slow.elapsedMs >= 400, qPrintable(QString::number(slow.elapsedMs)));

        QCOMPARE(m_sim.post("/_sim/faults", R"({"path":"/quillon/lv/api/printers","malformed":true})").status, 200);
        const Reply broken = m_sim.get("/quillon/lv/api/printers", auth);
        QCOMPARE(broken.status, 200);
        // The status is a plain 200, so a client notices this fault only when parsing the body
        // fails.
        QVERIFY(broken.json().is_discarded());

        // "body" is a string that happens to hold JSON, so jsonBody() escapes its quotes on the
        // way in, and the reply must return the text byte for byte.
        const ordered_json failure = {{"path", "/kelvane"}, {"status", 500}, {"body", R"({"errorMessage":"down"})"}};
        QCOMPARE(m_sim.post("/_sim/faults", jsonBody(failure)).status, 200);
        const Reply failed = m_sim.get("/kelvane/api/v1/LV/tables", auth);
        QCOMPARE(failed.status, 500);
        QCOMPARE(failed.body, QByteArray(R"({"errorMessage":"down"})"));

        // Cut short: the whole length announced, half of the body sent, the connection closed.
        const QByteArray whole = m_sim.get("/quillon/lv/api/bins/A12", auth).body;
        QCOMPARE(m_sim.post("/_sim/faults", R"({"path":"/quillon/lv/api/bins","cut":true})").status, 200);
        const Reply cut = m_sim.get("/quillon/lv/api/bins/A12", auth);
        QCOMPARE(cut.status, 200);
        // Integer division decides where the body ends: of 101 bytes, 50 arrive. The complete body
        // was fetched before the fault was set, since afterwards it could not be had from this
        // path.
        QCOMPARE(cut.body, whole.left(whole.size() / 2));

        QCOMPARE(m_sim.post("/_sim/faults", R"({"path":"/varrick","reset":true})").status, 200);
        // The connection ends before any response header, which http() reports as status 0.
        QCOMPARE(m_sim.get("/varrick/api/v1/LV/tags/T-1", auth).status, 0);

        // A fault for one method leaves the others alone.
        QCOMPARE(m_sim.post("/_sim/faults", R"({"path":"/quillon/lv/api/bins","method":"patch","status":500})").status, 200);
        QCOMPARE(m_sim.get("/quillon/lv/api/bins/A12", auth).status, 200);
        // The fault was registered with "patch" in lower case and hits a PATCH request, so the
        // method's case does not matter. A method that is not a string, like the 7 below, is
        // refused with 400.
        QCOMPARE(http(m_sim.port, "PATCH", "/quillon/lv/api/bins/A12", auth).status, 500);
        QCOMPARE(m_sim.post("/_sim/faults", R"({"path":"/quillon","method":7,"status":500})").status, 400);

        // S3 faults hit only the store's port.
        QCOMPARE(m_sim.post("/_sim/faults", R"({"path":"/quillon-stations","server":"s3","status":503})").status, 200);
        // Asks the store on its own port; a fault without "server" belongs to the main port, as
        // the earlier ones show. A server name that is not known, such as "ftp", is refused.
        QCOMPARE(http(m_sim.s3Port, "GET", "/quillon-stations?list-type=2").status, 503);
        QCOMPARE(m_sim.post("/_sim/faults", R"({"path":"/","server":"ftp","reset":true})").status, 400);

        QCOMPARE(m_sim.post("/_sim/faults", R"({"path":"no-slash"})").status, 400);
        // Removes the faults still registered. The printers list had been made malformed above, so
        // getting a proper array from it proves that the fault is gone.
        QCOMPARE(http(m_sim.port, "DELETE", "/_sim/faults").status, 200);
        QCOMPARE(m_sim.get("/quillon/lv/api/printers", auth).json().is_array(), true);
    }

    void writtenConfigHasTheStationsFormat()
    {
        QFile written(m_configPath);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const ordered_json config = ordered_json::parse(written.readAll().toStdString(), nullptr, false);
        // QFINDTESTDATA looks the path up relative to this source file among other places, so the
        // test can run from a separate build directory.
        QFile example(QFINDTESTDATA("../../config/deployment.example.json"));
        QVERIFY2(example.open(QIODevice::ReadOnly), "config/deployment.example.json not found");
        const ordered_json reference = ordered_json::parse(example.readAll().toStdString(), nullptr, false);
        // A std::function because the lambda calls itself by name. The check goes one way: the
        // keys of the example must exist in the written file, while extra keys there pass. Objects
        // are entered recursively; arrays and plain values are not compared.
        std::function<void(const ordered_json &, const ordered_json &, const std::string &)> sameKeys =
            [&](const ordered_json &expected, const ordered_json &actual, const std::string &where) {
                for (auto it = expected.begin(); it != expected.end(); ++it) {
                    // The path of the key, for example "quillon.hostByLocation", is the failure
                    // message. A failing QVERIFY2 returns from this lambda alone, so the code
                    // after the call still runs although the test already counts as failed.
                    QVERIFY2(actual.contains(it.key()), (where + it.key()).c_str());
                    if (it.value().is_object())
                        sameKeys(it.value(), actual[it.key()], where + it.key() + ".");
                }
            };
        sameKeys(reference, config, "");
        // The location is written in upper case as the key and in lower case in the address.
        QCOMPARE(config["quillon"]["hostByLocation"]["KY2"].get<std::string>(),
                 m_sim.ready["baseUrl"].get<std::string>() + "/quillon/ky2");
        // The port that the READY line calls "log" must be the one the configuration gives for
        // paperTrail.
        QCOMPARE(config["paperTrail"]["port"].get<int>(), m_sim.ready["log"].get<int>());
        // The print-provider credentials written are the ones the service checks.
        const ordered_json lv = config["sableway"]["clients"]["LV"];
        QCOMPARE(m_sim.get("/sableway/api/v1/shipping/order/5053/labels/1ZSIM00000000000002",
                           {{"X-Sableway-Client", QByteArray::fromStdString(lv["apiClientName"].get<std::string>())},
                            {"X-Sableway-ApiKey", QByteArray::fromStdString(lv["apiKey"].get<std::string>())},
                            {"Content-Type", "application/json"}})
                     .status,
                 200);
    }

    // Each row breaks one rule that strict mode enforces. An empty "leftOut" removes no header;
    // the flaw then lies in the content type, the body or the target. "named" has to appear in the
    // 400 reply, and "lenientStatus" is what the unchanged request gets once strict mode is off.
    void strictRefusals_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("leftOut"); // a header the station always sends, left out here
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("named");   // what the refusal names
        QTest::addColumn<int>("lenientStatus");

        const QByteArray json = "application/json";
        QTest::addRow("order management without client name")
            << QByteArray("GET") << QByteArray("/quillon/lv/api/press-sheets/10001") << QByteArray("X-Client-Name") << json
            << QByteArray() << QByteArray("X-Client-Name") << 200;
        QTest::addRow("order management without content type")
            << QByteArray("GET") << QByteArray("/quillon/lv/api/press-sheets/10001") << QByteArray("Content-Type") << json
            << QByteArray() << QByteArray("Content-Type") << 200;
        QTest::addRow("side service without client name")
            << QByteArray("GET") << QByteArray("/kelvane/api/v1/LV/boxes") << QByteArray("X-Client-Name") << json
            << QByteArray() << QByteArray("X-Client-Name") << 200;
        QTest::addRow("application code without content type")
            << QByteArray("POST") << QByteArray("/wexley/api/appcode/generate") << QByteArray("Content-Type") << json
            << QByteArray(R"({"appId":"17","location":"LV","category":"LV"})") << QByteArray("Content-Type") << 200;
        QTest::addRow("token request without client name")
            << QByteArray("POST") << QByteArray("/wexley/oauth2/token") << QByteArray("X-Client-Name")
            << QByteArray("application/x-www-form-urlencoded")
            << QByteArray("grant_type=client_credentials&client_id=quillon-station&client_secret=SimClientSecret1"
                          "&impersonate=operator%40quillon.test")
            << QByteArray("X-Client-Name") << 200;
        // The body is form-encoded as it should be, and only the declared content type is wrong.
        // The refusal names the type that was expected.
        QTest::addRow("token request sent as JSON")
            << QByteArray("POST") << QByteArray("/wexley/oauth2/token") << QByteArray() << json
            << QByteArray("grant_type=client_credentials&client_id=quillon-station&client_secret=SimClientSecret1"
                          "&impersonate=operator%40quillon.test")
            << QByteArray("application/x-www-form-urlencoded") << 200;
        QTest::addRow("transition without note")
            << QByteArray("POST") << QByteArray("/quillon/lv/api/press-sheets/10001/transition") << QByteArray() << json
            << QByteArray(R"({"transition":"start:printing:front"})") << QByteArray("note") << 200;
        QTest::addRow("create-components without body")
            << QByteArray("POST") << QByteArray("/quillon/lv/api/press-sheets/10003/position/1/create-components")
            << QByteArray() << json << QByteArray() << QByteArray("create-components") << 201;
        // Only the slash at the end of the path is missing; strict mode treats that as an error,
        // lenient mode accepts both.
        QTest::addRow("assignBoxType without trailing slash")
            << QByteArray("POST") << QByteArray("/varrick/api/v1/LV/assignBoxType") << QByteArray() << json
            << QByteArray(R"({"tagIds":["TG70000101"],"boxTypeId":"M"})") << QByteArray("assignBoxType/") << 200;
        QTest::addRow("side-service location in lower case")
            << QByteArray("GET") << QByteArray("/dravo/api/v1/lv/machines") << QByteArray() << json << QByteArray()
            << QByteArray("upper case") << 200;
        QTest::addRow("print provider without content type")
            << QByteArray("GET") << QByteArray("/sableway/api/v1/shipping/order/5052/labels/1ZSIM00000000000001")
            << QByteArray("Content-Type") << json << QByteArray() << QByteArray("Content-Type") << 200;
    }

    void strictRefusals()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, leftOut);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, named);
        QFETCH(int, lenientStatus);

        // Picks the headers a station would send to this family: client name and key for the print
        // provider, no token for the token request itself, and the bearer set for the rest.
        Headers headers = target.startsWith("/sableway/")
                              ? Headers{{"X-Sableway-Client", "client-lv"}, {"X-Sableway-ApiKey", "0f026402f9de8fe0b426ccca77f01f19"}}
                          : target.startsWith("/wexley/oauth2/") ? Headers{{"Accept", "*/*"}, {"X-Client-Name", "Quillon-Station"}}
                                                                 : bearer(m_token);
        // The order of these three steps matters. Any existing content type goes first, so that
        // appending the row's own does not send two; the header to leave out goes last, or a row
        // leaving out Content-Type would get it back from the append.
        headers.removeIf([](const auto &header) { return header.first == "Content-Type"; });
        headers.append({"Content-Type", contentType});
        headers.removeIf([&](const auto &header) { return header.first == leftOut; });

        // No mode has to be set for this, since a simulator started without --lenient is strict.
        const Reply strict = http(m_sim.port, method, target, headers, body);
        QVERIFY2(strict.status == 400, qPrintable(QString("%1: %2").arg(strict.status).arg(QString::fromUtf8(strict.body))));
        QVERIFY2(strict.body.contains(named), strict.body.constData());

        // The simulator is shared, so strict mode must come back even when a check below fails and
        // returns early. A scope guard runs on every way out.
        auto strictAgain = qScopeGuard([&] { m_sim.post("/_sim/mode", R"({"strict":true})"); });
        const Reply mode = m_sim.post("/_sim/mode", R"({"strict":false})");
        QCOMPARE(mode.json().value("strict", true), false);
        const Reply lenient = http(m_sim.port, method, target, headers, body);
        QVERIFY2(lenient.status == lenientStatus,
                 qPrintable(QString("%1: %2").arg(lenient.status).arg(QString::fromUtf8(lenient.body))));
    }

    // Variety mode gives the same data in other forms that a client must also accept. The ordinary
    // answers are fetched first, as they are what the later ones are compared with.
    void varietyAnswersInTheOtherWireForms()
    {
        const Headers auth = bearer(m_token);
        const ordered_json ordinarySheet = m_sim.get("/quillon/lv/api/press-sheets/10001", auth).json();
        const ordered_json ordinaryBins = m_sim.get("/quillon/lv/api/bins?page=1&per_page=100", auth).json();
        // KY's only table goes with its only lot.
        QCOMPARE(m_sim.post("/kelvane/api/v1/KY/table/PT-KY/remove", R"({"itemsIds":["lot-ky-1"]})", auth).status, 200);
        // In the ordinary mode, having no tables at all and asking for a sheet without an id are
        // both 404. In variety mode the same two requests answer 200, one with an empty body and
        // the other with something that is not an object.
        QCOMPARE(m_sim.get("/kelvane/api/v1/KY/tables", auth).status, 404);
        QCOMPARE(m_sim.get("/quillon/lv/api/press-sheets/", auth).status, 404);

        // Created before the switch, so that the shared simulator returns to ordinary answers even
        // if switching or a later check fails.
        auto ordinaryAgain = qScopeGuard([&] { m_sim.post("/_sim/mode", R"({"variety":false})"); });
        QCOMPARE(m_sim.post("/_sim/mode", R"({"variety":true})").json().value("variety", false), true);

        // The same sheet: its time in another form but the same instant, its default flag left out.
        const ordered_json sheet = m_sim.get("/quillon/lv/api/press-sheets/10001", auth).json();
        QVERIFY(sheet.is_object());
        QCOMPARE(sheet["id"].get<qint64>(), ordinarySheet["id"].get<qint64>());
        QVERIFY(ordinarySheet.contains("is_inline_production"));
        QVERIFY(!sheet.contains("is_inline_production"));
        const std::string ordinaryExpires = ordinarySheet["expires"].get<std::string>();
        const std::string expires = sheet["expires"].get<std::string>();
        // The text must differ while the comparison below demands the same instant, so both
        // together prove that only the notation changed.
        QVERIFY(expires != ordinaryExpires);
        // The forms without a fraction keep the instant to the second.
        const QDateTime ordinaryInstant = readTime(ordinaryExpires);
        // QDateTime compares instants, so a different zone in the text does not matter. For a form
        // without a fraction the milliseconds are taken off the ordinary time first: 12:00:00.250
        // is compared as 12:00:00.000.
        QCOMPARE(readTime(expires),
                 expires.find('.') == std::string::npos ? ordinaryInstant.addMSecs(-ordinaryInstant.time().msec())
                                                        : ordinaryInstant);

        // Bins holding nothing leave their optional keys out; the rest of the page stays.
        const ordered_json bins = m_sim.get("/quillon/lv/api/bins?page=1&per_page=100", auth).json();
        // Leaving keys out makes the page shorter than the ordinary one, and the search below
        // confirms that an absent ship group is no longer written as null.
        QCOMPARE(bins.dump().size() < ordinaryBins.dump().size(), true);
        QVERIFY(bins.dump().find("\"ship_group\":null") == std::string::npos);

        const Reply noTables = m_sim.get("/kelvane/api/v1/KY/tables", auth);
        QCOMPARE(noTables.status, 200);
        QVERIFY(noTables.body.isEmpty());
        const Reply noSheetId = m_sim.get("/quillon/lv/api/press-sheets/", auth);
        QCOMPARE(noSheetId.status, 200);
        QVERIFY(!noSheetId.json().is_object());
    }

    // A second simulator can run beside the shared one because each takes ephemeral ports. The
    // shared one is asked as well, to show that the flags touch nothing but their own process.
    void flagsSetTheMode()
    {
        Sim flagged;
        const QString problem = flagged.start({"--lenient", "--variety"});
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const ordered_json mode = flagged.get("/_sim/mode").json();
        QCOMPARE(mode.value("strict", true), false);
        QCOMPARE(mode.value("variety", false), true);
        QCOMPARE(m_sim.get("/_sim/mode").json().value("strict", false), true);
        // The mode must be a JSON boolean; the string "yes" is refused rather than taken as true.
        QCOMPARE(flagged.post("/_sim/mode", R"({"strict":"yes"})").status, 400);
    }

    // Plays both ends of the message bus against a real broker: first the station waiting for a
    // phone's approval, then stations sending messages that the simulator must record. Without a
    // broker the test fails; it is not skipped.
    void phoneSideOfTheBus()
    {
        const QByteArray host = qgetenv("QUILLON_TEST_AMQP_HOST");
        QVERIFY2(!host.isEmpty(), "RabbitMQ broker needed: QUILLON_TEST_AMQP_HOST/PORT/USER/PASSWORD/VHOST are not set "
                                  "(scripts/lib/peer_rabbitmq.sh starts one)");
        // Gives 0 when the variable is unset, and the calls below then use 5672, the usual AMQP
        // port.
        const int port = qEnvironmentVariableIntValue("QUILLON_TEST_AMQP_PORT");
        const QByteArray user = qgetenv("QUILLON_TEST_AMQP_USER");
        const QByteArray password = qgetenv("QUILLON_TEST_AMQP_PASSWORD");
        // Asks whether the variable is set, not whether it is empty: unset means "/", while an
        // empty value is passed on as it is.
        const QByteArray vhost = qEnvironmentVariableIsSet("QUILLON_TEST_AMQP_VHOST") ? qgetenv("QUILLON_TEST_AMQP_VHOST")
                                                                                      : QByteArray("/");

        // Listen the way a station at LV does before anyone signs it in.
        amqp_connection_state_t connection = amqp_new_connection();
        // The socket belongs to the connection and is freed with it, so the cleanup below does not
        // release it separately.
        amqp_socket_t *socket = amqp_tcp_socket_new(connection);
        QVERIFY(socket);
        QVERIFY2(amqp_socket_open(socket, host.constData(), port ? port : 5672) == AMQP_STATUS_OK,
                 "cannot reach the RabbitMQ broker at QUILLON_TEST_AMQP_HOST");
        auto cleanup = qScopeGuard([&] {
            amqp_connection_close(connection, AMQP_REPLY_SUCCESS);
            amqp_destroy_connection(connection);
        });
        // The numbers are no channel limit of our own, frames of at most 131072 bytes and no
        // heartbeat. Without a heartbeat the broker does not drop this connection while the test
        // is busy with HTTP and reads nothing from it.
        QCOMPARE(amqp_login(connection, vhost.constData(), 0, 131072, 0, AMQP_SASL_METHOD_PLAIN, user.constData(),
                            password.constData())
                     .reply_type,
                 AMQP_RESPONSE_NORMAL);
        amqp_channel_open(connection, 1);
        // A durable topic exchange. The broker refuses a declaration that differs from an existing
        // exchange of that name, so these settings have to agree with those used by anyone else on
        // it.
        amqp_exchange_declare(connection, 1, amqp_cstring_bytes("quillon-mobile.events"), amqp_cstring_bytes("topic"), 0, 1,
                              0, 0, amqp_empty_table);
        QCOMPARE(amqp_get_rpc_reply(connection).reply_type, AMQP_RESPONSE_NORMAL);
        // The empty name lets the broker choose one. The queue is exclusive to this connection and
        // deletes itself, so nothing is left behind for the next run.
        amqp_queue_declare_ok_t *queue = amqp_queue_declare(connection, 1, amqp_empty_bytes, 0, 0, 1, 1, amqp_empty_table);
        QVERIFY(queue);
        // The returned name lies in memory owned by the connection, which later calls may reuse.
        // The copy is needed for the bind and the consume, and is freed after them.
        const amqp_bytes_t queueName = amqp_bytes_malloc_dup(queue->queue);
        // In a topic key "*" stands for exactly one word: "tx.lv.quillon-mobile.auth" matches,
        // keys with "quillon-station" do not.
        amqp_queue_bind(connection, 1, queueName, amqp_cstring_bytes("quillon-mobile.events"),
                        amqp_cstring_bytes("tx.lv.quillon-mobile.*"), amqp_empty_table);
        // The 1 turns acknowledgements off, so the broker regards a message as done once it is
        // delivered and the test need not confirm it.
        amqp_basic_consume(connection, 1, queueName, amqp_empty_bytes, 0, 1, 0, amqp_empty_table);
        QCOMPARE(amqp_get_rpc_reply(connection).reply_type, AMQP_RESPONSE_NORMAL);
        amqp_bytes_free(queueName);

        // Started only after the queue is bound: a topic exchange drops messages that match no
        // queue, so an approval sent earlier would be lost. With --auto-approve, this simulator
        // answers a generated code as if the named operator had approved it on a phone.
        Sim approving;
        const QString problem = approving.start({"--amqp-host", QString::fromUtf8(host), "--amqp-port",
                                                 QString::number(port ? port : 5672), "--amqp-user", QString::fromUtf8(user),
                                                 "--amqp-password", QString::fromUtf8(password), "--amqp-vhost",
                                                 QString::fromUtf8(vhost), "--auto-approve", "operator@quillon.test"});
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const QByteArray token = approving.operatorToken();
        QCOMPARE(approving.post("/wexley/api/appcode/generate", R"({"appId":"1718000000123","location":"LV","category":"LV"})",
                                bearer(token))
                     .status,
                 200);

        amqp_envelope_t envelope;
        // Gives back the memory of the earlier replies. Nothing from them is still in use, since
        // the copied queue name has been freed.
        amqp_maybe_release_buffers(connection);
        timeval timeout{15, 0};
        const amqp_rpc_reply_t got = amqp_consume_message(connection, &envelope, &timeout, 0);
        QVERIFY2(got.reply_type == AMQP_RESPONSE_NORMAL, "no approval arrived from the simulator within 15 s");
        // These byte strings carry a length and no terminating zero, so the length must be passed.
        // Both are copied here because amqp_destroy_envelope() releases the memory they point to.
        const QByteArray routingKey(static_cast<const char *>(envelope.routing_key.bytes), int(envelope.routing_key.len));
        const QByteArray body(static_cast<const char *>(envelope.message.body.bytes), int(envelope.message.body.len));
        amqp_destroy_envelope(&envelope);
        QCOMPARE(routingKey, QByteArray("tx.lv.quillon-mobile.auth"));
        const ordered_json message = ordered_json::parse(body.toStdString(), nullptr, false);
        // The appId is the one sent with the generate request, which is how a station recognises
        // the approval meant for it.
        QCOMPARE(message.value("appId", std::string()), std::string("1718000000123"));
        QCOMPARE(message["user"].value("email", std::string()), std::string("operator@quillon.test"));
        QCOMPARE(message.value("location", std::string()), std::string("LV"));

        // What stations send shows on the control API with its key; the phone's own messages do not.
        QTRY_VERIFY_WITH_TIMEOUT(approving.get("/_sim/station-messages").json().value("listening", false), 10000);
        // Four messages go out and three are expected back: the third has a phone's key and must
        // not be recorded. The last is not JSON and must still appear.
        const std::vector<std::pair<std::string, std::string>> sent = {
            {"tx.quillon-station.auth", R"({"appId":"17","user":{"email":"a@quillon.test"}})"},
            {"tx.lv.quillon-station.printing", R"({"appId":"17","printer":"Zebra-LV-1"})"},
            {"tx.lv.quillon-mobile.printing", R"({"appId":"phone"})"},
            {"tx.lv.quillon-station.tags_pdf", "not json"},
        };
        for (const auto &[key, payload] : sent) {
            // AMQP_STATUS_OK says that the message was handed to the connection, not that it was
            // delivered, hence the polling below.
            const int published = amqp_basic_publish(connection, 1, amqp_cstring_bytes("quillon-mobile.events"),
                                                     amqp_cstring_bytes(key.c_str()), 0, 0, nullptr,
                                                     amqp_cstring_bytes(payload.c_str()));
            QCOMPARE(published, int(AMQP_STATUS_OK));
        }
        ordered_json messages;
        // Each try fetches the list anew and stores it, so the checks below see the list that
        // satisfied the condition.
        QTRY_VERIFY_WITH_TIMEOUT((messages = approving.get("/_sim/station-messages").json()["messages"]).size() == 3, 10000);
        QCOMPARE(messages[0]["routingKey"].get<std::string>(), std::string("tx.quillon-station.auth"));
        QCOMPARE(messages[0]["body"]["user"]["email"].get<std::string>(), std::string("a@quillon.test"));
        QCOMPARE(messages[1]["routingKey"].get<std::string>(), std::string("tx.lv.quillon-station.printing"));
        QCOMPARE(messages[1]["body"]["printer"].get<std::string>(), std::string("Zebra-LV-1"));
        // A payload that is not JSON is kept as a plain string. It was sent after the phone's
        // message, so finding it at index 2 also shows that the phone's was left out.
        QCOMPARE(messages[2]["body"].get<std::string>(), std::string("not json"));
        QCOMPARE(approving.post("/_sim/reset", {}).status, 200);
        QVERIFY(approving.get("/_sim/station-messages").json()["messages"].empty());
    }

private:
    Sim m_sim;
    // The process id keeps test runs at the same time from writing to one file.
    QString m_configPath = QDir::tempPath() + "/quillon-sim-smoke-" + QString::number(QCoreApplication::applicationPid()) + ".json";
    // Set once by initTestCase() and used by most tests; it stays valid across the resets between
    // them.
    QByteArray m_token;
};

// Provides main() with a QCoreApplication and no GUI. The moc output has to be included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(SimSmokeTest)
#include "tst_sim_smoke.moc"
