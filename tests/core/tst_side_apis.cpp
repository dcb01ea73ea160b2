/*
 * Runs the side services' API classes against a fake HTTP server and compares the request on the
 * wire, and the text of a failure, with fixed expectations. One server, one transport and two REST
 * clients serve the whole class: initTestCase() gives the clients their identities and points the
 * shared APIs at the server. A test then registers an answer for a method and target, awaits the
 * call and inspects the recorded request. The label printer's API is built inside its own tests,
 * with an address of its own or none.
 */
#include "await_task.h"
#include "fake_http_server.h"

#include "core/api/dravo/dravo_api.h"
#include "core/api/kelvane/boxes_api.h"
#include "core/api/kelvane/product_table_api.h"
#include "core/api/label_printer/lpr_printer_api.h"
#include "core/api/sableway/print_provider_api.h"
#include "core/api/varrick/varrick_api.h"
#include "core/data/json_parse_error.h"
#include "core/network/fetch_data_exception.h"
#include "core/network/paper_trail_client.h"
#include "core/network/rest_client.h"
#include "core/network/transport_failure.h"
#include "test_main.h"

#include <QNetworkAccessManager>
#include <QTest>
#include <functional>
#include <qcoro/qcorotask.h>

using ApiCall = std::function<QCoro::Task<bool>()>;
// Lets a table column store the callable and QFETCH take it out again by type. The macro has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(ApiCall)

namespace {

const QByteArray kMachine = R"({"id":1,"name":"HP 1","shortName":"HP1","isEnabled":true,"proxyUrl":"http://p",)"
                            R"("category":"press","stackerHeight":10})";
const QByteArray kBasket = R"({"id":9,"substrate":"Card","substrateWidth":13,"substrateHeight":19,"operation":"print",)"
                           R"("machine":"HP 1","state":"ready","count":1,"quantity":100,"jobs":[{"id":1,"outerId":"5",)"
                           R"("proxyJobId":2,"priority":1,"quantity":100,"printed":0,"state":"ready"}]})";
const QByteArray kBox = R"({"Type":"S","Width":10,"Height":5,"Depth":3,"Enable":true})";
const QByteArray kTable = R"({"name":"T1","items":[]})";
const QByteArray kTag = R"({"tagId":"TG1","row":1,"column":1})";
const QByteArray kSheet = R"({"id":3,"status":0,"type":"S","tags":[{"tagId":"TG1","row":1,"column":1}],)"
                          R"("created":"2024-03-05","rows":10,"columns":3,"tagsQuantity":30})";
const QByteArray kShipment = R"({"id":1,"data":"XlhB","tradeDocumentSent":false,"format":"zpl","trackingNumber":"1Z",)"
                             R"("price":5.5,"weight":1.0,"serviceCode":"G","shipperType":"ups"})";

// The names are compared as a list, so their order counts too. Content-Type is expected even on
// the GET rows, whose body is empty.
const QList<QByteArray> kServiceHeaders{"Accept", "X-Client-Name", "Authorization", "Content-Type"};
const QList<QByteArray> kProviderHeaders{"X-Sableway-Client", "X-Sableway-ApiKey", "Content-Type"};

QByteArray list(const QByteArray &element)
{
    return '[' + element + ']';
}

// Rows of one table hold operations of different result types.
template<class T> QCoro::Task<bool> discard(QCoro::Task<T> task)
{
    // Moved because a QCoro task cannot be copied. The value is dropped, but an exception passes
    // on to whoever awaits this task, and the 201 half of operationsSendTheirRequest() relies on
    // that.
    co_await std::move(task);
    co_return true;
}

} // namespace

class TestSideApis : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_server.listen(), "the fake HTTP server cannot listen on 127.0.0.1");
        RestClient::configureTransport(m_transport);
        m_client.init(QStringLiteral("Quillon-Station"), QStringLiteral("tok-3"), QString());
        m_providerClient.init(QStringLiteral("client-ky"), QStringLiteral("0123456789abcdef0123456789abcdef"), QString());
        // The element type is spelled out because pointers to different classes give no common
        // type to deduce. KY shows up as a path segment in the targets, except in the print
        // provider's.
        for (BaseNetworkApi *api :
             std::initializer_list<BaseNetworkApi *>{&m_dravo, &m_boxes, &m_tables, &m_varrick, &m_provider})
            api->init(m_server.baseUrl(), QStringLiteral("KY"));
    }
    // Qt Test calls this before every data row as well. Without it, requests of earlier rows would
    // break the check for exactly one request.
    void init() { m_server.clear(); }

    // The calls are wrapped in lambdas, so nothing is sent while the table is filled and the test
    // can start each operation twice. The failure column holds only the middle of the message; the
    // test adds the common prefix and the status.
    void operationsSendTheirRequest_data()
    {
        QTest::addColumn<ApiCall>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QList<QByteArray>>("headers");

        QTest::addRow("fetchMachines") << ApiCall([this] { return discard(m_dravo.fetchMachines()); }) << QByteArray("GET")
                                       << QByteArray("/api/v1/KY/machines") << QByteArray() << list(kMachine)
                                       << "Cannot fetch machines" << kServiceHeaders;
        QTest::addRow("fetchBasketByOuterId")
            << ApiCall([this] { return discard(m_dravo.fetchBasketByOuterId("5")); }) << QByteArray("GET")
            << QByteArray("/api/v1/KY/basket/jobouterid/5") << QByteArray() << kBasket
            << "Cannot fetch basket by outer id 5" << kServiceHeaders;
        QTest::addRow("fetchBoxes") << ApiCall([this] { return discard(m_boxes.fetchBoxes()); }) << QByteArray("GET")
                                    << QByteArray("/api/v1/KY/boxes") << QByteArray() << list(kBox)
                                    << "Cannot fetch boxes" << kServiceHeaders;
        // The table name has to stay one path segment: in "T 1/2" the space becomes %20 and the
        // slash %2F, since a bare slash would split it. The failure text keeps the name as given.
        QTest::addRow("fetchProductTable") << ApiCall([this] { return discard(m_tables.fetchProductTable("T 1/2")); })
                                           << QByteArray("GET") << QByteArray("/api/v1/KY/table/T%201%2F2") << QByteArray()
                                           << kTable << "Cannot fetch product table T 1/2" << kServiceHeaders;
        QTest::addRow("removeProductTable")
            << ApiCall([this] { return discard(m_tables.removeProductTable("T1", {"a1", "b2"})); }) << QByteArray("POST")
            << QByteArray("/api/v1/KY/table/T1/remove") << QByteArray(R"({"itemsIds":["a1","b2"]})") << kTable
            << "Cannot remove [a1, b2] product items to T1" << kServiceHeaders;
        QTest::addRow("fetchTag") << ApiCall([this] { return discard(m_varrick.fetchTag("TG1")); }) << QByteArray("GET")
                                  << QByteArray("/api/v1/KY/getTagInfo/TG1") << QByteArray() << kTag
                                  << "Cannot fetch tag TG1" << kServiceHeaders;
        QTest::addRow("fetchSheet") << ApiCall([this] { return discard(m_varrick.fetchSheet(3)); }) << QByteArray("GET")
                                    << QByteArray("/api/v1/KY/PressSheet/3") << QByteArray() << kSheet
                                    << "Cannot fetch sheet 3" << kServiceHeaders;
        // The caller gives only the type S; rows 10, columns 3 and the tag quantity 30, which is
        // 10 times 3, are expected from createSheet() itself.
        QTest::addRow("createSheet") << ApiCall([this] { return discard(m_varrick.createSheet("S")); })
                                     << QByteArray("POST") << QByteArray("/api/v1/KY/CreateSheet")
                                     << QByteArray(R"({"tagQty":30,"type":"S","rows":10,"columns":3})") << kSheet
                                     << "Cannot create sheet" << kServiceHeaders;
        // With no sheet given, the pressSheetId key has to be absent, not null or zero. The next
        // row passes sheet 5 and expects the key last.
        QTest::addRow("assignTagsToBoxType without sheet")
            << ApiCall([this] { return discard(m_varrick.assignTagsToBoxType({"TG1", "TG2"}, "BT4")); })
            << QByteArray("POST") << QByteArray("/api/v1/KY/assignBoxType/")
            << QByteArray(R"({"tagIds":["TG1","TG2"],"boxTypeId":"BT4"})") << list(kTag) << "Cannot assign box to tags"
            << kServiceHeaders;
        QTest::addRow("assignTagsToBoxType with sheet")
            << ApiCall([this] { return discard(m_varrick.assignTagsToBoxType({"TG1"}, "BT4", 5)); })
            << QByteArray("POST") << QByteArray("/api/v1/KY/assignBoxType/")
            << QByteArray(R"({"tagIds":["TG1"],"boxTypeId":"BT4","pressSheetId":5})") << list(kTag)
            << "Cannot assign box to tags" << kServiceHeaders;
        QTest::addRow("fetchShippingLabel")
            << ApiCall([this] { return discard(m_provider.fetchShippingLabel(100, "1Z 9")); }) << QByteArray("GET")
            << QByteArray("/api/v1/shipping/order/100/labels/1Z%209") << QByteArray() << list(kShipment)
            << "Cannot fetch shipping label with 1Z 9 for 100" << kProviderHeaders;
    }

    void operationsSendTheirRequest()
    {
        QFETCH(ApiCall, call);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, answer);
        QFETCH(QString, failure);
        QFETCH(QList<QByteArray>, headers);

        m_server.respond(method, target, {200, "OK", answer});
        awaitTask(call());
        const RecordedRequest request = m_server.lastRequest();
        // Catches a repeated or extra request, which lastRequest() alone would hide.
        QCOMPARE(m_server.requests().size(), 1);
        QCOMPARE(request.method, method);
        QCOMPARE(request.target, target);
        QCOMPARE(request.body, body);
        QCOMPARE(request.ownHeaderNames(), headers);
        if (headers == kProviderHeaders) {
            QCOMPARE(request.header("X-Sableway-Client"), QByteArray("client-ky"));
            QCOMPARE(request.header("X-Sableway-ApiKey"), QByteArray("0123456789abcdef0123456789abcdef"));
        } else {
            QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok-3"));
        }

        // The new answer takes the place of the first for the same target. 201 is a success in
        // HTTP, yet these operations must refuse it: fetchSheet(3) has to fail with "Error During
        // Communication: Cannot fetch sheet 3: 201 Created".
        m_server.respond(method, target, {201, "Created", answer});
        try {
            awaitTask(call());
            QFAIL("accepted 201");
        } catch (const FetchDataException &e) {
            QCOMPARE(e.text(), QStringLiteral("Error During Communication: ") + failure + QStringLiteral(": 201 Created"));
        }
    }

    // A 404 is a normal answer for this operation. The -1 in the failing rows matches no list
    // size, so a call that returns where it should throw fails the comparison.
    void productTablesAcceptNotFoundAsNone_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("tables");
        QTest::addColumn<QString>("failure");
        QTest::addRow("200 with tables") << 200 << list(kTable) << 1 << "";
        QTest::addRow("200 empty body") << 200 << QByteArray() << 0 << "";
        QTest::addRow("404 empty body") << 404 << QByteArray() << 0 << "";
        // A body that comes with a 404 is still read, and gives its one table.
        QTest::addRow("404 with tables") << 404 << list(kTable) << 1 << "";
        QTest::addRow("500") << 500 << QByteArray() << -1
                             << "Error During Communication: Cannot fetch product tables: 500 Whatever";
        QTest::addRow("200 not JSON") << 200 << QByteArray("nope") << -1
                                      << "Cannot fetch product tables: the answer is not JSON";
    }

    void productTablesAcceptNotFoundAsNone()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, tables);
        QFETCH(QString, failure);
        m_server.respond("GET", "/api/v1/KY/tables", {status, status == 200 ? "OK" : "Whatever", body});
        try {
            const QList<ProductTable> result = awaitTask(m_tables.fetchProductTables());
            QCOMPARE(result.size(), tables);
        } catch (const std::exception &e) {
            QCOMPARE(QString::fromUtf8(e.what()), failure);
        }
    }

    void printLabelPostsTheRawLabel()
    {
        LprPrinterApi printer(m_client);
        // The printer's address is a complete URL with a query. Its raw space is sent as %20,
        // while the failure text further down repeats the address as it is given here.
        printer.init(m_server.baseUrl() + QStringLiteral("/print?queue=zebra 1"), QStringLiteral("KY"));
        // U+00C4 tells the encodings apart: the label must leave with the single Latin-1 byte C4,
        // where UTF-8 would send C3 84. The printer's reply is read as UTF-8, so its C3 A4 becomes
        // one character.
        const QString label = QStringLiteral("^XA^FD") + QChar(0xC4) + QStringLiteral("ber^FS^XZ");
        m_server.respond("POST", "/print?queue=zebra%201", {200, "OK", "printed \xC3\xA4"});

        QCOMPARE(awaitTask(printer.printLabel(label)), QString::fromUtf8("printed \xC3\xA4"));
        const RecordedRequest request = m_server.lastRequest();
        // The literal is split because a hex escape takes in every hex digit that follows, and the
        // b and e of "ber" are such digits.
        QCOMPARE(request.body, QByteArray("^XA^FD\xC4" "ber^FS^XZ"));
        // The API is built on m_client, which holds the station's token; neither that token nor
        // the client name may reach the printer.
        for (const QByteArray name : {"Accept", "X-Client-Name", "Authorization", "X-Sableway-ApiKey"})
            QVERIFY2(request.header(name).isNull(), name.constData());

        m_server.respond("POST", "/print?queue=zebra%201", {500, "Internal Server Error", ""});
        try {
            awaitTask(printer.printLabel(label));
            QFAIL("a refused label counted as printed");
        } catch (const FetchDataException &e) {
            QCOMPARE(e.text(), QStringLiteral("Error During Communication: Cannot sent label to printer: %1/print?queue=zebra 1: "
                                              "500 Internal Server Error")
                                   .arg(m_server.baseUrl()));
        }
    }

    void printLabelWithoutPrinterFailsAtTheTransport()
    {
        LprPrinterApi printer(m_client);
        // This printer has had no init(), so it has no address. The label must end in a
        // StationException of the transport kind, not count as printed.
        const auto outcome = expectFailure<StationException>(printer.printLabel(QStringLiteral("^XA^XZ")));
        QVERIFY2(outcome.failure, qPrintable(outcome.otherwise));
        QCOMPARE(outcome.failure->kind(), StationException::Kind::Transport);
    }

private:
    FakeHttpServer m_server;
    // The transport and remote log the clients send with, as the station sets them up.
    QNetworkAccessManager m_transport;
    PaperTrailClient m_log;
    // Members are built in the order declared and destroyed in reverse: the transport and log
    // exist before the clients that are given them, and the clients before the APIs.
    RestClient m_client{m_transport, m_log};
    RestClient m_providerClient{m_transport, m_log};
    DravoApi m_dravo{m_client};
    BoxesApi m_boxes{m_client};
    ProductTableApi m_tables{m_client};
    VarrickApi m_varrick{m_client};
    PrintProviderApi m_provider{m_providerClient};
};

STATION_TEST_GUILESS_MAIN(TestSideApis)
#include "tst_side_apis.moc"
