/*
 * Runs PhantomBoxHelper, and two static functions of PhantomBoxFlow, against an HTTP server inside
 * the test process. A test registers the server's answers, calls one method, then compares the
 * boxes it returned and, where traffic matters, the requests the server recorded. The cases pin
 * down how numbered codes such as "L-2" are read, chosen, searched and created from a label. One
 * server, station and helper serve all the tests, so the server is cleared before each data row.
 * The server has to be listening, and the API clients pointed at it, before a test that sends
 * requests can run.
 */
#include "await_task.h"
#include "fake_http_server.h"

#include "core/api/quillon/press_sheet_items_api.h"
#include "core/api/quillon/product_boxes_api.h"
#include "core/api/varrick/varrick_api.h"
#include "core/network/unauthorised_exception.h"
#include "core/network/rest_client.h"
#include "core/platform/platform.h"
#include "core/station/network_clients.h"
#include "core/station/station.h"
#include "core/workflow/phantom_box_flow.h"
#include "core/workflow/phantom_box_helper.h"
#include "test_main.h"

#include <QTest>
#include <qcoro/qcorotask.h>

namespace {

using json = nlohmann::ordered_json;

// A box as the server would send it; only the barcode varies, so tests that need another order or
// item set those on the parsed box. json::array() states the array type outright, where a bare
// brace list leaves it to be deduced.
json boxJson(const QString &barcode)
{
    return {{"barcode", barcode.toStdString()}, {"order", 5050}, {"order_item", 1}, {"quantity", 40},
            {"status", "valid"}, {"weight", 2.5}, {"product_box_type", "M"}, {"press_sheet_items", json::array()},
            {"workflow", json::array({"is ready for:binning"})}};
}

// Built through ProductBox::fromJson, so a box handed to the helper has the same fields as one
// parsed from an answer made with boxJson.
ProductBox box(const QString &barcode) { return ProductBox::fromJson(boxJson(barcode)); }

// Keeps the order of the barcodes. That order matters to the callers: nextPhantomIdWithNumber
// takes its base from the last box, and the sort must keep equal numbers in input order.
QList<ProductBox> boxes(const QStringList &barcodes)
{
    QList<ProductBox> list;
    for (const QString &barcode : barcodes)
        list.append(box(barcode));
    return list;
}

// Reduces boxes to their codes in list order, so one QCOMPARE checks the content and the order
// together.
QStringList barcodesOf(const QList<ProductBox> &list)
{
    QStringList barcodes;
    for (const ProductBox &b : list)
        barcodes << b.barcode;
    return barcodes;
}

// For success answers: any status but 201 gets the reason "OK", so tests that need a failing
// status build their FakeResponse directly.
FakeResponse answer(int status, const json &body)
{
    return {status, status == 201 ? "Created" : "OK", QByteArray::fromStdString(body.dump())};
}

// One lot to be packed, which createPhantomBoxes turns into one box. Its values come back in the
// creation request: lot(10011, {1, 2}, 250) is posted to press sheet 10011 with "quantity":250 and
// "positions":[1,2].
ProductItem lot(int pressSheetId, QList<int> positions, int quantity)
{
    ProductItem item;
    item.pressSheetId = pressSheetId;
    item.positions = std::move(positions);
    item.quantity = quantity;
    return item;
}

} // namespace

class TestPhantomBoxHelper : public QObject
{
    Q_OBJECT

private:
    // Members are initialised in the order they are declared, and m_helper is built from the API
    // clients of m_station, so m_station must stay above it.
    FakeHttpServer m_server;
    // A station with no deployment values: its Quillon and Varrick APIs point at the fake server.
    Station m_station { DeploymentConfig {} };
    PhantomBoxHelper m_helper{m_station.networkClients().pressSheetItemsApi(),
                              m_station.networkClients().productBoxesApi(), m_station.networkClients().varrickApi()};

    NetworkClients &clients() { return m_station.networkClients(); }

    // The recorded requests as "METHOD target", followed by a space and the body when there is
    // one, for example: PATCH /api/product-boxes/L {"barcode":"L-1"}. The expected strings in the
    // tests are written in this form, so a change here breaks them all.
    QStringList requestLines() const
    {
        QStringList lines;
        for (const RecordedRequest &request : m_server.requests())
            lines << QString::fromUtf8(request.method + ' ' + request.target
                                       + (request.body.isEmpty() ? QByteArray() : ' ' + request.body));
        return lines;
    }

private Q_SLOTS:
    // Qt Test calls this once before the other tests and runs none of them if it fails, so a
    // server that cannot listen is reported here and not as a row of failed requests.
    void initTestCase()
    {
        QVERIFY(m_server.listen());
        clients().quillonRestClient().init(QStringLiteral("Quillon-Station"), QStringLiteral("token"),
                                           QStringLiteral("packer@quillon.test"));
        clients().varrickRestClient().init(QStringLiteral("Quillon-Station"), QStringLiteral("token"),
                                           QStringLiteral("packer@quillon.test"));
        // The element type is written out because the three pointers have different types, from
        // which a plain brace list could not deduce one. The "LV" given here is the part found
        // again in the tag lookup path, /api/v1/LV/getTagInfo/T.
        for (BaseNetworkApi *api : std::initializer_list<BaseNetworkApi *>{
                 &clients().productBoxesApi(), &clients().pressSheetItemsApi(),
                 &clients().varrickApi()})
            api->init(m_server.baseUrl(), QStringLiteral("LV"));
    }
    // Qt Test calls this before every data row, not just before every test. Tests compare the
    // whole request record, so a request left from an earlier row would fail the next one.
    void init() { m_server.clear(); }

    // Qt Test pairs these slots by name: x_data() fills a table and x() then runs once per row. A
    // renamed test must have its _data slot renamed with it, or its QFETCH finds no data.
    void phantomBoxId_data();
    void phantomBoxId();
    void nextPhantomIdWithNumber_data();
    void nextPhantomIdWithNumber();
    void numberThatIsNotDecimalFails();
    void changeBoxToPhantomBoxIfNeeded_data();
    void changeBoxToPhantomBoxIfNeeded();
    void fetchPhantomBoxes_data();
    void fetchPhantomBoxes();
    void boxesOfLabel_data();
    void boxesOfLabel();
    void createPhantomBoxes_data();
    void createPhantomBoxes();
    void createPhantomBoxesFailsWhenACreationFails();
    void sortedByPhantomNumber_data();
    void sortedByPhantomNumber();
    void eachBoxGetsItsOwnOrderItem_data();
    void eachBoxGetsItsOwnOrderItem();
    void createPhantomBoxesFailsWhenTheEarlierBoxIsUnknown_data();
    void createPhantomBoxesFailsWhenTheEarlierBoxIsUnknown();
};

void TestPhantomBoxHelper::phantomBoxId_data()
{
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<QString>("expected");
    QTest::addRow("phantom") << "L-2" << "L";
    QTest::addRow("plain") << "L" << "L";
    // The number is cut off only when the code holds exactly one dash. "L-2-3" comes back whole,
    // and does not become "L-2" or "L".
    QTest::addRow("two dashes is a plain code") << "L-2-3" << "L-2-3";
    QTest::addRow("tag code base") << "TG70000102-12" << "TG70000102";
}

void TestPhantomBoxHelper::phantomBoxId()
{
    QFETCH(QString, barcode);
    QFETCH(QString, expected);
    QCOMPARE(PhantomBoxHelper::phantomBoxId(barcode), expected);
}

// The expected code is the base of the last box plus the lowest number from 1 up that no box in
// the list uses. Gaps are filled first: with "L-1" and "L-3" taken the answer is "L-2", not "L-4".
void TestPhantomBoxHelper::nextPhantomIdWithNumber_data()
{
    QTest::addColumn<QStringList>("barcodes");
    QTest::addColumn<QString>("expected");
    QTest::addRow("after the last") << QStringList{"L-1", "L-2"} << "L-3";
    QTest::addRow("gap at the start") << QStringList{"L-2"} << "L-1";
    QTest::addRow("gap in the middle") << QStringList{"L-1", "L-3"} << "L-2";
    QTest::addRow("plain box") << QStringList{"L"} << "L-1";
    QTest::addRow("plain box among phantoms") << QStringList{"L-1", "L"} << "L-2";
    // Numbers are collected, not boxes counted: two boxes numbered 1 still leave 2 free, where a
    // count would give 3.
    QTest::addRow("repeated numbers") << QStringList{"L-1", "L-1"} << "L-2";
    QTest::addRow("two dashes count no number") << QStringList{"L-1-2", "L-1"} << "L-2";
    // Numbers are taken across all bases: "A-1" uses up 1 and "B-2" uses up 2, so the next is 3,
    // and the last box supplies the base "B".
    QTest::addRow("base of the last box") << QStringList{"A-1", "B-2"} << "B-3";
    // With no box there is no base to build on, so the result is an empty string and not a code
    // such as "-1".
    QTest::addRow("no boxes") << QStringList{} << "";
}

void TestPhantomBoxHelper::nextPhantomIdWithNumber()
{
    QFETCH(QStringList, barcodes);
    QFETCH(QString, expected);
    QCOMPARE(PhantomBoxHelper::nextPhantomIdWithNumber(boxes(barcodes)), expected);
}

// A code with one dash must end in plain digits, or the call throws; skipping the box could hand
// out a number that is already in use. "L-+1" has to fail as well, although QString::toInt would
// read "+1" as 1. The valid "L-1" in front shows that one bad code spoils the whole list.
void TestPhantomBoxHelper::numberThatIsNotDecimalFails()
{
    for (const QString &bad : {QStringLiteral("L-x"), QStringLiteral("L-"), QStringLiteral("L-+1")})
        QVERIFY(failureKind([&] { PhantomBoxHelper::nextPhantomIdWithNumber(boxes({QStringLiteral("L-1"), bad})); }) ==
                 StationException::Kind::PhantomBarcode);
}

// Only a code without a dash is renamed, and it gets number 1. "L-4-1" has no phantom number by
// the rules above, yet it is left alone too, so the test here is for a dash and not for a valid
// number.
void TestPhantomBoxHelper::changeBoxToPhantomBoxIfNeeded_data()
{
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<QStringList>("expectedRequests");
    QTest::addColumn<QString>("expectedBarcode");
    QTest::addRow("phantom stays") << "L-4" << QStringList{} << "L-4";
    QTest::addRow("two dashes stay") << "L-4-1" << QStringList{} << "L-4-1";
    QTest::addRow("plain box is renamed")
        << "L" << QStringList{R"(PATCH /api/product-boxes/L {"barcode":"L-1"})"} << "L-1";
}

void TestPhantomBoxHelper::changeBoxToPhantomBoxIfNeeded()
{
    QFETCH(QString, barcode);
    QFETCH(QStringList, expectedRequests);
    QFETCH(QString, expectedBarcode);
    // Registered for every row; the rows that must not rename are checked through the request
    // list, which has to stay empty.
    m_server.respond("PATCH", "/api/product-boxes/L", answer(200, boxJson(QStringLiteral("L-1"))));
    const ProductBox result = QCoro::waitFor(m_helper.changeBoxToPhantomBoxIfNeeded(box(barcode)));
    QCOMPARE(requestLines(), expectedRequests);
    QCOMPARE(result.barcode, expectedBarcode);
}

void TestPhantomBoxHelper::fetchPhantomBoxes_data()
{
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<QStringList>("expectedRequests");
    QTest::addColumn<QStringList>("expectedBoxes");
    // The search prefix keeps the dash. With "L" alone, boxes of another label such as "L2-1"
    // would match too. The answer already holds "L-4", and the expected list shows it once, so the
    // box asked for is not added a second time.
    QTest::addRow("phantom searches its label")
        << "L-4" << QStringList{"GET /api/product-boxes?barcode-starts-with=L-"} << QStringList{"L-1", "L-3", "L-4"};
    // A box that is not a phantom box is returned as it was given, with no request sent.
    QTest::addRow("plain box is alone") << "L" << QStringList{} << QStringList{"L"};
    QTest::addRow("two dashes is alone") << "L-4-1" << QStringList{} << QStringList{"L-4-1"};
}

void TestPhantomBoxHelper::fetchPhantomBoxes()
{
    QFETCH(QString, barcode);
    QFETCH(QStringList, expectedRequests);
    QFETCH(QStringList, expectedBoxes);
    m_server.respond("GET", "/api/product-boxes?barcode-starts-with=L-",
                     answer(200, json::array({boxJson("L-1"), boxJson("L-3"), boxJson("L-4")})));
    const QList<ProductBox> result = QCoro::waitFor(m_helper.fetchPhantomBoxes(box(barcode)));
    QCOMPARE(requestLines(), expectedRequests);
    QCOMPARE(barcodesOf(result), expectedBoxes);
}

// The label is first looked up as a box code of its own, and only a 404 leads on to the search for
// "L-" codes. An empty failure column marks a row that must succeed.
void TestPhantomBoxHelper::boxesOfLabel_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("expectedBoxes");
    QTest::addColumn<QString>("failure");
    QTest::addRow("the box itself") << 200 << QByteArray::fromStdString(boxJson(QStringLiteral("L")).dump())
                                    << QStringList{"L"} << QString();
    QTest::addRow("no such box: its phantom boxes")
        << 404 << QByteArray(R"({"message":"Product box L not found"})") << QStringList{"L-1", "L-3"} << QString();
    // A server that could not say whether the box exists does not make the label one of phantom boxes.
    QTest::addRow("server error") << 500 << QByteArray(R"({"message":"database gone"})") << QStringList()
                                  << "database gone";
    // Status 200 with JSON cut short: there is no server message to pass on, so the expected text
    // names the box that could not be fetched.
    QTest::addRow("unreadable box") << 200 << QByteArray("{\"barcode\":") << QStringList()
                                    << "Cannot fetch product box L";
}

void TestPhantomBoxHelper::boxesOfLabel()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, expectedBoxes);
    QFETCH(QString, failure);
    m_server.respond("GET", "/api/product-boxes/L", {status, status == 200 ? "OK" : "Failed", body});
    // Answered in the failing rows as well. If the helper went on to search after a 500 or an
    // unreadable box, it would get two boxes and succeed, and the test would notice.
    m_server.respond("GET", "/api/product-boxes?barcode-starts-with=L-",
                     answer(200, json::array({boxJson("L-1"), boxJson("L-3")})));
    if (failure.isEmpty()) {
        QCOMPARE(barcodesOf(awaitTask(m_helper.boxesOfLabel(QStringLiteral("L")))), expectedBoxes);
        return;
    }
    const auto outcome = expectFailure<StationException>(m_helper.boxesOfLabel(QStringLiteral("L")));
    QVERIFY2(outcome.failure, qPrintable(outcome.otherwise));
    QVERIFY2(outcome.failure->text().contains(failure), qPrintable(outcome.failure->text()));
    // The single lookup must be the only request: no search follows a failure other than 404.
    QCOMPARE(requestLines(), QStringList{"GET /api/product-boxes/L"});
}

// earlierBox means that the server already holds a plain box "T". It is kept, renamed to the first
// number after the three new boxes, so the result grows from three codes to four and ends in
// "T-4".
void TestPhantomBoxHelper::createPhantomBoxes_data()
{
    QTest::addColumn<bool>("earlierBox");
    QTest::addColumn<QStringList>("expectedBoxes");
    QTest::addRow("new physical box") << false << QStringList{"T-1", "T-2", "T-3"};
    QTest::addRow("tag used before for one box") << true << QStringList{"T-1", "T-2", "T-3", "T-4"};
}

// Follows the whole sequence: read the tag for the box type, create one box per lot, look for a
// plain box with the tag's own code, and rename it if there is one. The boxes come back in lot
// order, whatever order the creations finished in.
void TestPhantomBoxHelper::createPhantomBoxes()
{
    QFETCH(bool, earlierBox);
    QFETCH(QStringList, expectedBoxes);
    // The boxType "L" in this answer is what the creation requests below must carry as "box_type";
    // the lots themselves name no type.
    m_server.respond("GET", "/api/v1/LV/getTagInfo/T",
                     answer(200, {{"tagId", "T"}, {"boxType", "L"}, {"state", "assigned"}, {"row", 1}, {"column", 2}}));
    // The number follows the place of the lot in the list: sheet 10011 is first and gets 10011 -
    // 10010 = 1, so "T-1", and sheet 10013 gets "T-3".
    for (int sheet : {10011, 10012, 10013}) {
        const QString barcode = QStringLiteral("T-%1").arg(sheet - 10010);
        m_server.respond("POST", QByteArray("/api/press-sheets/") + QByteArray::number(sheet) + "/create-product-box",
                         answer(201, boxJson(barcode)));
    }
    // Without an earlier box nothing is registered for this path, and the lookup has to end as "no
    // such box" for the row to pass.
    if (earlierBox) {
        m_server.respond("GET", "/api/product-boxes/T", answer(200, boxJson(QStringLiteral("T"))));
        m_server.respond("PATCH", "/api/product-boxes/T", answer(200, boxJson(QStringLiteral("T-4"))));
    }

    const QList<ProductBox> result = QCoro::waitFor(m_helper.createPhantomBoxes(
        QStringLiteral("T"), {lot(10011, {1, 2}, 250), lot(10012, {3}, 20), lot(10013, {4, 5, 6}, 9)}));
    QCOMPARE(barcodesOf(result), expectedBoxes);

    // Once the tag lookup is taken off the front, indexes 0 to 2 are the creations, 3 is the
    // lookup of "T" and 4, if present, the rename.
    QStringList lines = requestLines();
    QCOMPARE(lines.takeFirst(), QStringLiteral("GET /api/v1/LV/getTagInfo/T"));
    // The creations run together: their arrival order is the network's, their barcodes are fixed.
    QStringList creations = lines.mid(0, 3);
    // Sorting gives a fixed order to compare with, because the lines differ first in the sheet
    // number.
    creations.sort();
    QCOMPARE(creations, (QStringList{
        R"(POST /api/press-sheets/10011/create-product-box {"barcode":"T-1","box_type":"L","quantity":250,"positions":[1,2]})",
        R"(POST /api/press-sheets/10012/create-product-box {"barcode":"T-2","box_type":"L","quantity":20,"positions":[3]})",
        R"(POST /api/press-sheets/10013/create-product-box {"barcode":"T-3","box_type":"L","quantity":9,"positions":[4,5,6]})"}));
    // Index 3 proves that the lookup waits for all three creations.
    QCOMPARE(lines.at(3), QStringLiteral("GET /api/product-boxes/T"));
    if (earlierBox)
        QCOMPARE(lines.at(4), QStringLiteral(R"(PATCH /api/product-boxes/T {"barcode":"T-4"})"));
    // The exact count rules out further requests, such as a rename when there was no earlier box.
    QCOMPARE(lines.size(), earlierBox ? 5 : 4);
}

// One of two creations is refused with 401. The failure must reach the caller as
// UnauthorisedException, so its type is kept on the way through the helper.
void TestPhantomBoxHelper::createPhantomBoxesFailsWhenACreationFails()
{
    m_server.respond("GET", "/api/v1/LV/getTagInfo/T",
                     answer(200, {{"tagId", "T"}, {"boxType", "L"}, {"row", 1}, {"column", 2}}));
    m_server.respond("POST", "/api/press-sheets/10011/create-product-box", answer(201, boxJson("T-1")));
    m_server.respond("POST", "/api/press-sheets/10012/create-product-box",
                     {401, "Unauthorized", R"({"message":"token expired"})"});
    QVERIFY_THROWS_EXCEPTION(UnauthorisedException,
                             awaitTask(m_helper.createPhantomBoxes(
                                 QStringLiteral("T"), {lot(10011, {1}, 1), lot(10012, {2}, 1)})));
    // Nothing is renamed after a failed creation.
    for (const QString &line : requestLines())
        QVERIFY2(!line.startsWith(QLatin1String("PATCH")) && !line.startsWith(QLatin1String("GET /api/product-boxes")),
                 qPrintable(line));
}

// Text order would give "L-1", "L-10", "L-2". A code without a number sorts before number 1, and
// boxes with equal numbers stay in input order, so "L-2" remains ahead of "M-2".
void TestPhantomBoxHelper::sortedByPhantomNumber_data()
{
    QTest::addColumn<QStringList>("barcodes");
    QTest::addColumn<QStringList>("sorted");
    QTest::addRow("numbers, not text") << QStringList{"L-10", "L-2", "L-1"} << QStringList{"L-1", "L-2", "L-10"};
    QTest::addRow("a plain box first") << QStringList{"L-1", "L"} << QStringList{"L", "L-1"};
    QTest::addRow("one number twice keeps its order") << QStringList{"L-2", "M-2", "L-1"} << QStringList{"L-1", "L-2", "M-2"};
}

void TestPhantomBoxHelper::sortedByPhantomNumber()
{
    QFETCH(QStringList, barcodes);
    QFETCH(QStringList, sorted);
    QCOMPARE(barcodesOf(PhantomBoxFlow::sortedByPhantomNumber(boxes(barcodes))), sorted);
    // A number that cannot be read makes the sort throw the same kind of failure as
    // nextPhantomIdWithNumber; the box is not given some arbitrary place.
    QVERIFY(failureKind([&] { PhantomBoxFlow::sortedByPhantomNumber(boxes({"L-1", "L-x"})); }) ==
             StationException::Kind::PhantomBarcode);
}

// Boxes are "<order>/<item>", order items "<order>/<item>:<expiry day>"; the answer is each box's
// expiry day, "-" for a box whose item the answer did not hold.
void TestPhantomBoxHelper::eachBoxGetsItsOwnOrderItem_data()
{
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QStringList>("days");
    // The items arrive in the reverse order of the boxes, so matching by position would swap the
    // two days.
    QTest::addRow("one item each") << QStringList{"5050/1", "5050/2"} << QStringList{"5050/2:12", "5050/1:11"}
                                   << QStringList{"11", "12"};
    // Matching by position would give item 3, with day 13, to the second box. That box must stay
    // without an item instead.
    QTest::addRow("a missing item shifts nothing") << QStringList{"5050/1", "5050/2", "5050/3"}
                                                   << QStringList{"5050/1:11", "5050/3:13"} << QStringList{"11", "-", "13"};
    // When an item comes twice the first one is used: day 11, not 21.
    QTest::addRow("a repeated item shifts nothing") << QStringList{"5050/1", "5050/2"}
                                                    << QStringList{"5050/1:11", "5050/1:21", "5050/2:12"}
                                                    << QStringList{"11", "12"};
    // A matched item is not used up; both boxes get it.
    QTest::addRow("two boxes of one item") << QStringList{"5050/1", "5050/1"} << QStringList{"5050/1:11"}
                                           << QStringList{"11", "11"};
    // Item 1 exists, but under order 5050 and not 5051. Both numbers have to agree.
    QTest::addRow("same item number of another order") << QStringList{"5051/1"} << QStringList{"5050/1:11"}
                                                       << QStringList{"-"};
}

void TestPhantomBoxHelper::eachBoxGetsItsOwnOrderItem()
{
    // This local list hides the boxes() helper for the rest of the method; box() can still be
    // called.
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, items);
    QFETCH(QStringList, days);
    QList<ProductBox> physical;
    for (const QString &text : std::as_const(boxes)) {
        // The barcode is just the position in the list, while order and item come from the text:
        // "5050/2" gives order 5050 and item 2.
        ProductBox one = box(QStringLiteral("L-%1").arg(physical.size() + 1));
        one.order = text.section(QLatin1Char('/'), 0, 0).toInt();
        one.orderItem = text.section(QLatin1Char('/'), 1).toInt();
        physical.append(one);
    }
    QList<OrderItem> fetched;
    for (const QString &text : std::as_const(items)) {
        // For "5050/2:12" the part before the slash is order 5050. The part after it, "2:12", is
        // cut again at the colon to give item 2.
        OrderItem item = OrderItem::placeholder(text.section(QLatin1Char('/'), 0, 0).toInt(),
                                                text.section(QLatin1Char('/'), 1).section(QLatin1Char(':'), 0, 0).toInt());
        // The text after the colon becomes a day of January 2027, so rows must use days from 1 to
        // 31. The day is the mark that tells two copies of the same item apart.
        item.expiresAt = QDateTime(QDate(2027, 1, text.section(QLatin1Char(':'), 1).toInt()), QTime(8, 0), Qt::UTC);
        fetched.append(item);
    }
    QStringList matched;
    // The result holds one entry per box, in box order, and is empty where nothing matched;
    // comparing whole lists therefore also checks its length.
    for (const std::optional<OrderItem> &item : PhantomBoxFlow::orderItemsOfBoxes(physical, fetched))
        matched << (item ? QString::number(item->expiresAt.date().day()) : QStringLiteral("-"));
    QCOMPARE(matched, days);
}

void TestPhantomBoxHelper::createPhantomBoxesFailsWhenTheEarlierBoxIsUnknown_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    QTest::addRow("server error") << 500 << QByteArray(R"({"message":"database gone"})") << "database gone";
    // The body is not JSON and has no message to show, so the text must at least carry the status
    // number.
    QTest::addRow("gateway down") << 502 << QByteArray("<html>Bad Gateway</html>") << "502";
    QTest::addRow("unreadable box") << 200 << QByteArray("{\"barcode\":") << "Cannot fetch product box T";
}

// Only "no such box" (404) means the tag labels a new physical box; when the lookup fails otherwise,
// a plain box "T" may be left beside "T-1…n", so the operator must hear of it.
void TestPhantomBoxHelper::createPhantomBoxesFailsWhenTheEarlierBoxIsUnknown()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    m_server.respond("GET", "/api/v1/LV/getTagInfo/T",
                     answer(200, {{"tagId", "T"}, {"boxType", "L"}, {"row", 1}, {"column", 2}}));
    // The creation succeeds, so the expected failure can only come from the lookup that follows.
    // By then "T-1" has already been created.
    m_server.respond("POST", "/api/press-sheets/10011/create-product-box", answer(201, boxJson("T-1")));
    m_server.respond("GET", "/api/product-boxes/T", {status, status == 200 ? "OK" : "Failed", body});

    const auto outcome = expectFailure<StationException>(m_helper.createPhantomBoxes(QStringLiteral("T"), {lot(10011, {1}, 1)}));
    QVERIFY2(outcome.failure, qPrintable(outcome.otherwise));
    QVERIFY2(outcome.failure->text().contains(text), qPrintable(outcome.failure->text()));
    // While it is unknown whether a plain box "T" exists, no rename may be sent.
    for (const QString &line : requestLines())
        QVERIFY2(!line.startsWith(QLatin1String("PATCH")), qPrintable(line));
}

// Q_OBJECT is used in a .cpp file, so the generated moc code has to be included here, after the
// class is complete.
STATION_TEST_GUILESS_MAIN(TestPhantomBoxHelper)
#include "tst_phantom_box_helper.moc"
