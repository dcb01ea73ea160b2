/*
 * Drives the Quillon API classes against an HTTP server inside the test process and checks the
 * bytes that go out as well as the records or exceptions that come back. The tables hold calls as
 * functions that build a fresh task when run, and discard evens out their result types so that
 * they fit one column. initTestCase points the API objects, which share one RestClient, at the
 * fake server; init then clears that server before each run, so request counts belong to a single
 * row. An unexpected status must end in FetchDataException, while an unreadable body under the
 * right status must end in JsonParseError.
 */
#include "await_task.h"
#include "fake_http_server.h"

#include "core/api/quillon/bins_api.h"
#include "core/api/quillon/components_api.h"
#include "core/api/quillon/label_printer_info_api.h"
#include "core/api/quillon/labels_api.h"
#include "core/api/quillon/notes_api.h"
#include "core/api/quillon/orders_api.h"
#include "core/api/quillon/press_sheet_items_api.h"
#include "core/api/quillon/press_sheets_api.h"
#include "core/api/quillon/product_boxes_api.h"
#include "core/api/quillon/ship_groups_api.h"
#include "core/data/json_parse_error.h"
#include "core/network/custom_exception.h"
#include "core/network/fetch_data_exception.h"
#include "core/network/paper_trail_client.h"
#include "core/network/rest_client.h"
#include "test_main.h"

#include <QNetworkAccessManager>
#include <QTest>
#include <functional>
#include <qcoro/qcorotask.h>

using ApiCall = std::function<QCoro::Task<bool>()>;
// Lets the function type be a column of a test table, since QTest stores cells as QVariant values.
Q_DECLARE_METATYPE(ApiCall)

namespace {

// The least a sheet answer needs for these tests. fillPressSheetWithItemsKeepsTheSheet relies on
// the quantity of 10 and on there being no positions in it.
const QByteArray kPressSheet =
    R"({"id":5,"quantity":10,"status":"valid","workflow":["needs:printing"],"previews":{},"original":{}})";

// One sheet position as the service sends it. The sheet is fixed at 5, the id used throughout;
// only the place on the sheet and the order item it belongs to vary.
QByteArray position(int pos, int order, int item)
{
    return QStringLiteral(R"({"press_sheet":5,"position":%1,"order":%2,"order_item":%3,"signature":1,"url":"u",)"
                          R"("flip":false,"reprint_count":0,"is_valid":true,"is_blank":false,"is_processed":false,)"
                          R"("is_reprinted":false,"auto_qc":false,"box_by_multiples":1,"back_trim_required":false,)"
                          R"("quantity_to_box":10})")
        .arg(pos)
        .arg(order)
        .arg(item)
        .toUtf8();
}

// arg() replaces each occurrence of its marker, so order and number also form the reference:
// orderItem(100, 1) carries "R-100-1". The tests use that text to tell which item arrived where.
QByteArray orderItem(int order, int number)
{
    return QStringLiteral(R"({"order":%1,"number":%2,"reference_id":"R-%1-%2","status":"valid","quantity":10,)"
                          R"("quantity_to_box":10,"expires":"2024-03-05T14:30:00",)"
                          R"("product":{"name":"Card","width":5,"height":3,"printable":true,"enabled":true}})")
        .arg(order)
        .arg(number)
        .toUtf8();
}

// bigListAnswers replaces the quoted "B1" in this text to number its boxes, so the barcode has to
// stay in this form and occur once.
const QByteArray kProductBox = R"({"barcode":"B1","order":100,"order_item":1,"quantity":10,"status":"valid",)"
                               R"("weight":1.5,"product_box_type":"S","press_sheet_items":[1,2],)"
                               R"("workflow":["is ready for:binning"]})";
// The row "bad workflow word" swaps "needs:boxing" for an unknown word. If that text changed here,
// the swap would find nothing and the row would send a valid answer.
const QByteArray kComponent = R"({"barcode":"C1","order":100,"order_item":1,"quantity":1,"press_sheet":5,)"
                              R"("press_sheet_item":1,"workflow":["needs:boxing"],"valid":true})";
const QByteArray kShipGroup = R"({"id":"SG1","workflow":["is ready for:ship boxing"],)"
                              R"("items":[{"reference_id":"R1","status":"in bin","product":"Card","quantity":10}]})";
// The id is used twice, so bin(7) is also named "A-7", the code that the fetchBin row asks for.
QByteArray bin(int id)
{
    return QStringLiteral(R"({"id":%1,"aisle":"A","name":"A-%1","preference":1,"enabled":true})").arg(id).toUtf8();
}
const QByteArray kLabelPrinter = R"({"name":"Zebra1","service_address":"http://printer/print","enabled":true})";

// Joins ready-made JSON elements into an array without checking them, which lets the tests put a
// malformed element among good ones. No elements give "[]".
QByteArray list(const QList<QByteArray> &elements)
{
    return '[' + elements.join(',') + ']';
}

// Rows of one table hold operations of different result types.
template<class T> QCoro::Task<bool> discard(QCoro::Task<T> task)
{
    // The result is dropped, as the table tests look only at the request and at whether the call
    // throws. An exception passes through here unchanged to the awaiting test.
    co_await std::move(task);
    co_return true;
}

} // namespace

class TestQuillonApis : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls this once before the first test. The server has to listen before its base URL is
    // handed to the API objects.
    void initTestCase()
    {
        QVERIFY2(m_server.listen(), "the fake HTTP server cannot listen on 127.0.0.1");
        RestClient::configureTransport(m_transport);
        // The client name and the token come back in operationsSendTheirRequest, as
        // "Quillon-Station" and "Bearer tok-7"; change them together.
        m_client.init(QStringLiteral("Quillon-Station"), QStringLiteral("tok-7"), QStringLiteral("ann@example.com"));
        // The pointers have different types, so the list needs its base class type spelled out. A
        // new API object has to be added here, or it is left without the server's address.
        for (BaseNetworkApi *api : std::initializer_list<BaseNetworkApi *>{
                 &m_pressSheets, &m_pressSheetItems, &m_orders, &m_components, &m_productBoxes, &m_shipGroups, &m_bins,
                 &m_labels, &m_notes, &m_printers})
            api->init(m_server.baseUrl(), QStringLiteral("KY2"));
    }
    // QTest calls this before each test function and before each row of a table. Without it the
    // requests of earlier rows would add up and the check for exactly one request would fail.
    void init() { m_server.clear(); }

    // A row gives the call, the exact request it must send, the one status that counts as success,
    // the answer body and the start of the error text. The calls are not run here, only stored.
    void operationsSendTheirRequest_data()
    {
        QTest::addColumn<ApiCall>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("expect");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("failure");

        // The rows capture this by value, because the stored functions run after this function has
        // returned and its locals are gone.
        const Transition sheetStart{QStringLiteral("5"), WorkflowAction::printing, TransitionEvent::start, PaperSide::back};
        QTest::addRow("fetchPressSheet") << ApiCall([this] { return discard(m_pressSheets.fetchPressSheet(5)); })
                                         << QByteArray("GET") << QByteArray("/api/press-sheets/5") << QByteArray() << 200
                                         << kPressSheet << "Cannot fetch press sheet 5";
        // Event, action and paper side are joined with colons into "start:printing:back". The note
        // is sent even when it is empty.
        QTest::addRow("press sheet requestTransition")
            << ApiCall([this, sheetStart] { return discard(m_pressSheets.requestTransition(sheetStart)); })
            << QByteArray("POST") << QByteArray("/api/press-sheets/5/transition")
            << QByteArray(R"({"transition":"start:printing:back","note":""})") << 200 << kPressSheet
            << "Cannot processing printing for 5";

        QTest::addRow("fillPressSheetWithItems")
            << ApiCall([this] {
                   PressSheet sheet;
                   sheet.id = 5;
                   return discard(m_pressSheetItems.fillPressSheetWithItems(sheet));
               })
            << QByteArray("GET") << QByteArray("/api/press-sheets/5/positions") << QByteArray() << 200
            << list({position(1, 100, 1)}) << "Cannot fetch press sheet items for 5";
        // Barcode, box type and quantity are optional: what is not given is left out of the body
        // instead of being sent as an empty or zero value.
        QTest::addRow("sheet createProductBox positions only")
            << ApiCall([this] { return discard(m_pressSheetItems.createProductBox(5, {1, 2})); }) << QByteArray("POST")
            << QByteArray("/api/press-sheets/5/create-product-box") << QByteArray(R"({"positions":[1,2]})") << 201
            << kProductBox << "Cannot create product box for 5";
        // The empty box type between two given values is skipped by itself, so barcode and
        // quantity still go out.
        QTest::addRow("sheet createProductBox barcode and quantity")
            << ApiCall([this] { return discard(m_pressSheetItems.createProductBox(5, {1, 2}, "B1", "", 10)); })
            << QByteArray("POST") << QByteArray("/api/press-sheets/5/create-product-box")
            << QByteArray(R"({"barcode":"B1","quantity":10,"positions":[1,2]})") << 201 << kProductBox
            << "Cannot create product box for 5";
        // With everything given the members have a fixed order, positions last. The body is
        // compared byte by byte, so a different order fails.
        QTest::addRow("sheet createProductBox everything")
            << ApiCall([this] { return discard(m_pressSheetItems.createProductBox(5, {3}, "B1", "M", 4)); })
            << QByteArray("POST") << QByteArray("/api/press-sheets/5/create-product-box")
            << QByteArray(R"({"barcode":"B1","box_type":"M","quantity":4,"positions":[3]})") << 201 << kProductBox
            << "Cannot create product box for 5";
        // Nothing needs to be told beyond the address, yet the body is an empty JSON object and
        // not an empty body.
        QTest::addRow("createComponents")
            << ApiCall([this] { return discard(m_pressSheetItems.createComponents(5, 2)); }) << QByteArray("POST")
            << QByteArray("/api/press-sheets/5/position/2/create-components") << QByteArray("{}") << 201
            << list({kComponent}) << "Cannot create component for 5";

        // The parameters go into the query in the order they are listed, which is not
        // alphabetical. A container that sorts its keys would break the comparison with the
        // target.
        QTest::addRow("findOrderItems")
            << ApiCall([this] {
                   return discard(m_orders.findOrderItems({{"per_page", "100"},
                                                           {"printable", "false"},
                                                           {"attributes.mailing", "false"},
                                                           {"min-quantity-to-box", "1"},
                                                           {"status", "valid"},
                                                           {"item-status", "valid"}}));
               })
            << QByteArray("GET")
            << QByteArray("/api/order-items?per_page=100&printable=false&attributes.mailing=false&min-quantity-to-box=1"
                          "&status=valid&item-status=valid")
            << QByteArray() << 200 << list({orderItem(100, 1)}) << "Cannot find order items";
        // One orderId[] parameter per id, with the brackets left unescaped: 12 and 13 give two
        // parameters, not one joined value.
        QTest::addRow("findOrderItemsForOrderIds [12, 13]")
            << ApiCall([this] { return discard(m_orders.findOrderItemsForOrderIds({12, 13})); }) << QByteArray("GET")
            << QByteArray("/api/order-items/get-by-orders-ids?orderId[]=12&orderId[]=13") << QByteArray() << 200
            << QByteArray("[]") << "Cannot fetch order items by order ids: [12, 13]";
        // An empty id list still sends a request, whose target ends in a bare question mark.
        QTest::addRow("findOrderItemsForOrderIds []")
            << ApiCall([this] { return discard(m_orders.findOrderItemsForOrderIds({})); }) << QByteArray("GET")
            << QByteArray("/api/order-items/get-by-orders-ids?") << QByteArray() << 200 << QByteArray("[]")
            << "Cannot fetch order items by order ids: []";
        // Uses the member sheet, whose id the test function sets to 5 before it runs the call; at
        // the time this table is filled the id does not matter.
        QTest::addRow("findOrderItemsForPressSheet")
            << ApiCall([this] { return discard(m_orders.findOrderItemsForPressSheet(m_sheet)); }) << QByteArray("GET")
            << QByteArray("/api/press-sheets/5/order-items") << QByteArray() << 200 << list({orderItem(100, 1)})
            << "Cannot fetch order items for press sheet 5";
        QTest::addRow("fetchOrderItem") << ApiCall([this] { return discard(m_orders.fetchOrderItem(100, 1)); })
                                        << QByteArray("GET") << QByteArray("/api/orders/100/items/1") << QByteArray()
                                        << 200 << orderItem(100, 1) << "Cannot fetch order item 1 from order 100";
        // Defaults for barcode, type and quantity leave "{}" as the body. The error text names the
        // order item as order, dash, number.
        QTest::addRow("order createProductBox nothing set")
            << ApiCall([this] { return discard(m_orders.createProductBox(100, 1)); }) << QByteArray("POST")
            << QByteArray("/api/orders/100/items/1/create-product-box") << QByteArray("{}") << 201 << kProductBox
            << "Cannot create product box for order 100-1";
        QTest::addRow("order createProductBox everything")
            << ApiCall([this] { return discard(m_orders.createProductBox(100, 1, "B2", "M", 4)); }) << QByteArray("POST")
            << QByteArray("/api/orders/100/items/1/create-product-box")
            << QByteArray(R"({"barcode":"B2","box_type":"M","quantity":4})") << 201 << kProductBox
            << "Cannot create product box for order 100-1";

        QTest::addRow("fetchComponent") << ApiCall([this] { return discard(m_components.fetchComponent("C1")); })
                                        << QByteArray("GET") << QByteArray("/api/components/C1") << QByteArray() << 200
                                        << kComponent << "Cannot fetch component C1";
        QTest::addRow("searchComponents")
            << ApiCall([this] { return discard(m_components.searchComponents({{"press_sheet", "5"}})); })
            << QByteArray("GET") << QByteArray("/api/components?press_sheet=5") << QByteArray() << 200
            << list({kComponent}) << "Cannot fetch components";
        // With the paper side not set, the third part is dropped along with its colon:
        // "stop:boxing".
        QTest::addRow("component requestTransition")
            << ApiCall([this] {
                   return discard(m_components.requestTransition(
                       {QStringLiteral("C1"), WorkflowAction::boxing, TransitionEvent::stop, PaperSide::notSet}));
               })
            << QByteArray("POST") << QByteArray("/api/components/C1/transition")
            << QByteArray(R"({"transition":"stop:boxing","note":""})") << 200 << kComponent
            << "Cannot processing boxing for C1";

        // The slash, question mark and hash become %2F, %3F and %23. Unescaped they would split
        // the path, start a query or cut the address off. The error text keeps the code as it was
        // given.
        QTest::addRow("fetchProductBox keeps a reserved-character code one segment")
            << ApiCall([this] { return discard(m_productBoxes.fetchProductBox("A/B?C#D")); }) << QByteArray("GET")
            << QByteArray("/api/product-boxes/A%2FB%3FC%23D") << QByteArray() << 200 << kProductBox
            << "Cannot fetch product box A/B?C#D";
        QTest::addRow("searchProductBoxes")
            << ApiCall([this] { return discard(m_productBoxes.searchProductBoxes({{"barcode-starts-with", "T1-"}})); })
            << QByteArray("GET") << QByteArray("/api/product-boxes?barcode-starts-with=T1-") << QByteArray() << 200
            << list({kProductBox}) << "Cannot fetch product boxes";
        // The two spellings differ: the request says "ship label" with a space, while the error
        // text uses the enumerator's name, ship_label.
        QTest::addRow("product box requestTransition")
            << ApiCall([this] {
                   return discard(m_productBoxes.requestTransition(
                       {QStringLiteral("B1"), WorkflowAction::ship_label, TransitionEvent::start, PaperSide::notSet}));
               })
            << QByteArray("POST") << QByteArray("/api/product-boxes/B1/transition")
            << QByteArray(R"({"transition":"start:ship label","note":""})") << 200 << kProductBox
            << "Cannot processing ship_label for B1";
        // Empty texts for the new barcode and the type are left out, so only the quantity is
        // changed. The error text repeats just the values that were sent.
        QTest::addRow("updateProductBox quantity")
            << ApiCall([this] { return discard(m_productBoxes.updateProductBox("B1", "", "", 3)); })
            << QByteArray("PATCH") << QByteArray("/api/product-boxes/B1") << QByteArray(R"({"quantity":3})") << 200
            << kProductBox << "Cannot update product box B1, new parameters: {quantity: 3}";
        // The address uses the old barcode and the body carries the new one. In the body the type
        // comes before the barcode, the reverse of the argument order.
        QTest::addRow("updateProductBox rename and type")
            << ApiCall([this] { return discard(m_productBoxes.updateProductBox("B1", "B1-2", "S")); })
            << QByteArray("PATCH") << QByteArray("/api/product-boxes/B1")
            << QByteArray(R"({"product_box_type":"S","barcode":"B1-2"})") << 200 << kProductBox
            << "Cannot update product box B1, new parameters: {product_box_type: S, barcode: B1-2}";

        QTest::addRow("fetchShipGroup") << ApiCall([this] { return discard(m_shipGroups.fetchShipGroup("SG1")); })
                                        << QByteArray("GET") << QByteArray("/api/ship-groups/SG1") << QByteArray() << 200
                                        << kShipGroup << "Cannot fetch ship group SG1";
        // Query values are form-encoded: a space becomes +, a colon %3A and a comma %2C. The comma
        // belongs to one workflow value that names two states, not to two parameters.
        QTest::addRow("findShipGroups ship boxing")
            << ApiCall([this] {
                   return discard(m_shipGroups.findShipGroups(
                       {{"per_page", "100"}, {"workflow", "is ready for:ship boxing,in progress:ship boxing"}}));
               })
            << QByteArray("GET")
            << QByteArray("/api/ship-groups?per_page=100&workflow=is+ready+for%3Aship+boxing%2Cin+progress%3Aship+boxing")
            << QByteArray() << 200 << list({kShipGroup}) << "Cannot find ship groups";
        QTest::addRow("ship group requestTransition")
            << ApiCall([this] {
                   return discard(m_shipGroups.requestTransition(
                       {QStringLiteral("SG1"), WorkflowAction::ship_boxing, TransitionEvent::resume, PaperSide::notSet}));
               })
            << QByteArray("POST") << QByteArray("/api/ship-groups/SG1/transition")
            << QByteArray(R"({"transition":"resume:ship boxing","note":""})") << 200 << kShipGroup
            << "Cannot processing ship_boxing for SG1";
        // A weight of -1 stands for "not given" and must not reach the service as a number. The
        // request itself is still sent, with an empty object.
        QTest::addRow("updateShipGroup weight -1 sends nothing")
            << ApiCall([this] { return discard(m_shipGroups.updateShipGroup("SG1", "", "", std::nullopt, "", -1)); })
            << QByteArray("PATCH") << QByteArray("/api/ship-groups/SG1/update") << QByteArray("{}") << 200 << kShipGroup
            << "Cannot update ship group SG1";
        // An empty list is treated like no list at all: product_boxes is left out, so this call
        // does not ask the service to take the boxes away.
        QTest::addRow("updateShipGroup empty box list sends nothing")
            << ApiCall([this] { return discard(m_shipGroups.updateShipGroup("SG1", "", "", QStringList())); })
            << QByteArray("PATCH") << QByteArray("/api/ship-groups/SG1/update") << QByteArray("{}") << 200 << kShipGroup
            << "Cannot update ship group SG1";
        // Barcodes do not go out as plain texts: each one is wrapped in an object with a barcode
        // member, here A and B in the order given.
        QTest::addRow("updateShipGroup boxes")
            << ApiCall([this] { return discard(m_shipGroups.updateShipGroup("SG1", "", "", QStringList{"A", "B"})); })
            << QByteArray("PATCH") << QByteArray("/api/ship-groups/SG1/update")
            << QByteArray(R"({"product_boxes":[{"barcode":"A"},{"barcode":"B"}]})") << 200 << kShipGroup
            << "Cannot update ship group SG1";
        // Weight stands before the tracking number in the body although the arguments come the
        // other way round, and the box list comes last.
        QTest::addRow("updateShipGroup everything")
            << ApiCall([this] {
                   return discard(m_shipGroups.updateShipGroup("SG1", "X1", "L", QStringList{"C"}, "1Z99", 2.5));
               })
            << QByteArray("PATCH") << QByteArray("/api/ship-groups/SG1/update")
            << QByteArray(R"({"box_barcode":"X1","product_box_type":"L","weight":2.5,"tracking_number":"1Z99",)"
                          R"("product_boxes":[{"barcode":"C"}]})")
            << 200 << kShipGroup << "Cannot update ship group SG1";
        // Success here is 200, although something is created; the create-product-box calls expect
        // 201. The test function therefore also checks that 201 is refused for this call.
        QTest::addRow("createShipGroup")
            << ApiCall([this] { return discard(m_shipGroups.createShipGroup({"A", "B"}, "X1", "L")); })
            << QByteArray("POST") << QByteArray("/api/ship-groups/create")
            << QByteArray(R"({"box_barcode":"X1","product_box_type":"L","product_boxes":[{"barcode":"A"},{"barcode":"B"}]})")
            << 200 << kShipGroup << "Cannot create ship group with product boxes [A, B]";

        QTest::addRow("fetchBin") << ApiCall([this] { return discard(m_bins.fetchBin("A-7")); }) << QByteArray("GET")
                                  << QByteArray("/api/bins/A-7") << QByteArray() << 200 << bin(7)
                                  << "Cannot fetch bin A-7";
        // One page of the search. The same two parameters make up the targets in
        // binsArePagedUntilAnEmptyPage.
        QTest::addRow("searchBins")
            << ApiCall([this] { return discard(m_bins.searchBins({{"page", "1"}, {"per_page", "100"}})); })
            << QByteArray("GET") << QByteArray("/api/bins?page=1&per_page=100") << QByteArray() << 200
            << list({bin(7)}) << "Cannot search bins";

        // The label arrives as base64 inside a JSON object. It has to be valid base64 even here,
        // since the call decodes it before it succeeds.
        QTest::addRow("fetchShipBoxLabel") << ApiCall([this] { return discard(m_labels.fetchShipBoxLabel("X1")); })
                                           << QByteArray("GET") << QByteArray("/api/ship-groups/X1/labels/packing-list")
                                           << QByteArray() << 200 << QByteArray(R"({"label":"XlhBXlha"})")
                                           << "Cannot fetch ship box label for X1";

        // Held by value in the row's function, for the same reason as the transition above.
        const QString note = QStringLiteral("Scan on Quillon-Station (1.2.3)");
        // The raw string needs its own delimiter x, because the note ends in a bracket followed by
        // a quote, which would close a plain raw string too early. The answer to a note is empty,
        // so success must not depend on a body.
        QTest::addRow("sendProductBoxNote") << ApiCall([this, note] { return discard(m_notes.sendProductBoxNote("B1", note)); })
                                            << QByteArray("POST") << QByteArray("/api/product-boxes/B1/notes")
                                            << QByteArray(R"x({"message":"Scan on Quillon-Station (1.2.3)"})x") << 201
                                            << QByteArray() << "Cannot send note about product box B1";
        // Unlike the optional members elsewhere, an empty message is not left out: the body still
        // holds it.
        QTest::addRow("sendShipGroupNote empty message")
            << ApiCall([this] { return discard(m_notes.sendShipGroupNote("SG1", "")); }) << QByteArray("POST")
            << QByteArray("/api/ship-groups/SG1/notes") << QByteArray(R"({"message":""})") << 201 << QByteArray()
            << "Cannot send note about product box SG1";
        QTest::addRow("sendPressSheetNote") << ApiCall([this] { return discard(m_notes.sendPressSheetNote(5, "n")); })
                                            << QByteArray("POST") << QByteArray("/api/press-sheets/5/notes")
                                            << QByteArray(R"({"message":"n"})") << 201 << QByteArray()
                                            << "Cannot send note about press sheet 5";
        QTest::addRow("sendComponentNote") << ApiCall([this] { return discard(m_notes.sendComponentNote("C1", "n")); })
                                           << QByteArray("POST") << QByteArray("/api/components/C1/notes")
                                           << QByteArray(R"({"message":"n"})") << 201 << QByteArray()
                                           << "Cannot send note about product box C1";

        // The answer is a plain array at the top level, with no surrounding object.
        QTest::addRow("fetchLabelPrintersInfo")
            << ApiCall([this] { return discard(m_printers.fetchLabelPrintersInfo()); }) << QByteArray("GET")
            << QByteArray("/api/printers") << QByteArray() << 200 << list({kLabelPrinter})
            << "Cannot fetch label printers info";
    }

    // Each operation: exact method, target, headers and body; success only on its own status; any
    // other status (even the neighbouring success code) fails with its text.
    void operationsSendTheirRequest()
    {
        QFETCH(ApiCall, call);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, body);
        QFETCH(int, expect);
        QFETCH(QByteArray, answer);
        QFETCH(QString, failure);

        // A fresh sheet for each row, because findOrderItemsForPressSheet may change the one it is
        // given.
        m_sheet = PressSheet();
        m_sheet.id = 5;

        m_server.respond(method, target, {expect, expect == 201 ? "Created" : "OK", answer});
        awaitTask(call());
        // Exactly one request: a call that retried or asked twice would fail here. The count holds
        // because init cleared the server before this row.
        QCOMPARE(m_server.requests().size(), 1);
        const RecordedRequest request = m_server.lastRequest();
        QCOMPARE(request.method, method);
        QCOMPARE(request.target, target);
        // Compared as bytes, so the order of members and the lack of spaces count as well as the
        // values.
        QCOMPARE(request.body, body);
        // The list is compared in order, so an added, missing or moved header fails the test, also
        // on GET requests, which still carry Content-Type.
        QCOMPARE(request.ownHeaderNames(),
                 (QList<QByteArray>{"Accept", "X-Client-Name", "Authorization", "Content-Type"}));
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok-7"));
        QCOMPARE(request.header("X-Client-Name"), QByteArray("Quillon-Station"));

        // Takes the neighbouring success code: 200 for a call that expects 201, and 201 for one
        // that expects 200. A check for any 2xx status would let it through.
        const int other = expect == 201 ? 200 : 201;
        const QByteArray otherReason = other == 201 ? "Created" : "OK";
        // The same target now answers with the other status but the same good body, so the status
        // alone can be the cause of the failure.
        m_server.respond(method, target, {other, otherReason, answer});
        try {
            // The function is called a second time and builds a new task. This is why the table
            // stores functions: a task runs its request once and could not be used for both
            // halves.
            awaitTask(call());
            QFAIL("accepted a status it does not expect");
        } catch (const FetchDataException &e) {
            // The whole text is compared, for example "Error During Communication: Cannot fetch
            // press sheet 5: 201 Created". The failure text is filled in first, so a marker such
            // as %2 inside it would be replaced by the later values; keep such markers out of the
            // rows.
            QCOMPARE(e.text(), QStringLiteral("Error During Communication: %1: %2 %3")
                                   .arg(failure)
                                   .arg(other)
                                   .arg(QString::fromLatin1(otherReason)));
        }
    }

    // The positions answer holds no sheet data, so id and quantity can only come from the sheet
    // passed in. Both must survive in the returned sheet, next to the two new items.
    void fillPressSheetWithItemsKeepsTheSheet()
    {
        m_server.respond("GET", "/api/press-sheets/5/positions", {200, "OK", list({position(1, 100, 1), position(2, 100, 2)})});
        PressSheet sheet = PressSheet::fromJson(ordered_json::parse(kPressSheet.toStdString()));
        const PressSheet filled = awaitTask(m_pressSheetItems.fillPressSheetWithItems(sheet));
        QCOMPARE(filled.id, 5);
        QCOMPARE(filled.quantity, 10);
        QCOMPARE(filled.items.size(), 2);
        QCOMPARE(filled.items[1].position, 2);
        QCOMPARE(filled.items[1].orderItemNumber, 2);
    }

    // Items are matched to positions by order and item number. Positions 1 and 4 share item 100-1,
    // position 3 has 200-1, and position 2 wants 100-2, which the answer does not hold.
    void orderItemsForPressSheetReachTheirPositions()
    {
        m_sheet = PressSheet();
        m_sheet.id = 5;
        // Naming std::tuple for the first element settles the type of the list, so the others can
        // be plain braces.
        for (const auto &[pos, order, item] : {std::tuple{1, 100, 1}, {2, 100, 2}, {3, 200, 1}, {4, 100, 1}})
            m_sheet.items.append(PressSheetItem::fromJson(ordered_json::parse(position(pos, order, item).toStdString())));
        // Placeholders go in first, so that a position whose item never arrives still knows which
        // order item it belongs to.
        for (PressSheetItem &item : m_sheet.items)
            item.orderItem = OrderItem::placeholder(item.order, item.orderItemNumber);
        // The answer lists 200-1 before 100-1, unlike the sheet. Pairing by index would give
        // position 1 the wrong item, and the check below would show it.
        m_server.respond("GET", "/api/press-sheets/5/order-items", {200, "OK", list({orderItem(200, 1), orderItem(100, 1)})});

        const QList<OrderItem> items = awaitTask(m_orders.findOrderItemsForPressSheet(m_sheet));
        // The returned list holds what the service sent, two items, however many positions were
        // filled from them. The sheet itself is changed by the call.
        QCOMPARE(items.size(), 2);
        QCOMPARE(m_sheet.items[0].orderItem.referenceId, QStringLiteral("R-100-1"));
        QCOMPARE(m_sheet.items[2].orderItem.referenceId, QStringLiteral("R-200-1"));
        QCOMPARE(m_sheet.items[3].orderItem.referenceId, QStringLiteral("R-100-1"));
        // No order item came for 100-2: the placeholder stays.
        QCOMPARE(m_sheet.items[1].orderItem.referenceId, QString());
        // Invalid status and empty reference mark the placeholder, while its number is still the
        // one it was made with.
        QCOMPARE(m_sheet.items[1].orderItem.status, EntityStatus::invalid);
        QCOMPARE(m_sheet.items[1].orderItem.number, 2);
    }

    // The answers here come with status 200, so only their content is at fault. Where the rows
    // give a cause, it follows the text that names the failed operation.
    void badAnswersFailTheWholeCall_data()
    {
        QTest::addColumn<ApiCall>("call");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("startOfError");
        // One bad element fails the whole list; the good one before it is not returned. Elements
        // are counted from 0, so the second is element 1.
        QTest::addRow("one malformed order item")
            << ApiCall([this] { return discard(m_orders.findOrderItems({{"status", "valid"}})); })
            << QByteArray("/api/order-items?status=valid") << list({orderItem(1, 1), R"({"order":1})"})
            << "Cannot find order items: element 1";
        // Answers this big are read on a worker thread: the failure still comes back whole.
        QList<QByteArray> manyItems;
        for (int i = 0; i < 600; ++i)
            manyItems << orderItem(1, i + 1);
        // Inserted at index 500 of 600 good items, so the error has to name element 500. A count
        // restarted in the worker thread would give another number.
        manyItems.insert(500, R"({"order":1})");
        // The expected text stops after the opening quote of the key, which leaves open which of
        // the missing keys is reported first.
        QTest::addRow("one malformed order item in a big answer")
            << ApiCall([this] { return discard(m_orders.findOrderItems({{"status", "valid"}})); })
            << QByteArray("/api/order-items?status=valid") << list(manyItems)
            << "Cannot find order items: element 500: OrderItem: key \"";
        // Large enough to take the worker thread as well, but failing in the parser and not in a
        // record. The message must be the same as for a small answer.
        QTest::addRow("a big answer that is not JSON")
            << ApiCall([this] { return discard(m_orders.findOrderItems({{"status", "valid"}})); })
            << QByteArray("/api/order-items?status=valid") << QByteArray(100000, '<')
            << "Cannot find order items: the answer is not JSON";
        // A single valid box is not taken as a list of one.
        QTest::addRow("an object where a list belongs")
            << ApiCall([this] { return discard(m_productBoxes.searchProductBoxes({{"press_sheet", "5"}})); })
            << QByteArray("/api/product-boxes?press_sheet=5") << kProductBox << "Cannot fetch product boxes";
        QTest::addRow("not JSON") << ApiCall([this] { return discard(m_pressSheets.fetchPressSheet(5)); })
                                  << QByteArray("/api/press-sheets/5") << QByteArray("<html>oops</html>")
                                  << "Cannot fetch press sheet 5: the answer is not JSON";
        // An empty body under status 200 is an error too: it is not read as an empty result.
        QTest::addRow("empty body") << ApiCall([this] { return discard(m_shipGroups.fetchShipGroup("SG1")); })
                                    << QByteArray("/api/ship-groups/SG1") << QByteArray()
                                    << "Cannot fetch ship group SG1: the answer is not JSON";
        // The constant is copied first, because replace() changes the array it is called on.
        QTest::addRow("bad workflow word") << ApiCall([this] { return discard(m_components.fetchComponent("C1")); })
                                           << QByteArray("/api/components/C1")
                                           << QByteArray(kComponent).replace("needs:boxing", "needs:boxes")
                                           << "Cannot fetch component C1: ";
        QTest::addRow("label missing") << ApiCall([this] { return discard(m_labels.fetchShipBoxLabel("X1")); })
                                       << QByteArray("/api/ship-groups/X1/labels/packing-list") << QByteArray("{}")
                                       << "Cannot fetch ship box label for X1";
        QTest::addRow("label not text") << ApiCall([this] { return discard(m_labels.fetchShipBoxLabel("X1")); })
                                        << QByteArray("/api/ship-groups/X1/labels/packing-list")
                                        << QByteArray(R"({"label":12})") << "Cannot fetch ship box label for X1";
        // Well-formed JSON with a text member can still fail, at the decoding step. Without a
        // strict decoder, the stray characters could be skipped and a damaged label would go to
        // the printer.
        QTest::addRow("label not base64") << ApiCall([this] { return discard(m_labels.fetchShipBoxLabel("X1")); })
                                          << QByteArray("/api/ship-groups/X1/labels/packing-list")
                                          << QByteArray(R"({"label":"**not base64**"})")
                                          << "Cannot fetch ship box label for X1: \"label\" is not valid base64";
    }

    void badAnswersFailTheWholeCall()
    {
        QFETCH(ApiCall, call);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, answer);
        QFETCH(QString, startOfError);
        m_server.respond("GET", target, {200, "OK", answer});
        try {
            // The exception has to be JsonParseError. A FetchDataException would not be caught
            // here unless it derived from that type, so a status error cannot pass for a bad
            // answer.
            awaitTask(call());
            QFAIL("a bad answer was accepted");
        } catch (const JsonParseError &e) {
            QVERIFY2(e.text().startsWith(startOfError), e.what());
        }
    }

    // A big answer is read on a worker thread; the records are the ones a small answer gives.
    void bigListAnswers_data()
    {
        // The two counts lie on either side of the size at which reading moves to a worker thread;
        // the checks are the same for both.
        QTest::addColumn<int>("count");
        QTest::addRow("read where it arrived") << 3;
        QTest::addRow("read on a worker thread") << 2000;
    }

    void bigListAnswers()
    {
        QFETCH(int, count);
        QList<QByteArray> boxes;
        // Numbers the boxes from 0, so with a count of 2000 the last barcode is B1999. Checking
        // the last one shows that neither the order nor the end of the list was lost.
        for (int i = 0; i < count; ++i)
            boxes << QByteArray(kProductBox).replace("\"B1\"", "\"B" + QByteArray::number(i) + '"');
        m_server.respond("GET", "/api/product-boxes?order=100", {200, "OK", list(boxes)});
        const QList<ProductBox> read = awaitTask(m_productBoxes.searchProductBoxes({{"order", "100"}}));
        QCOMPARE(read.size(), count);
        QCOMPARE(read.last().barcode, QStringLiteral("B%1").arg(count - 1));
        // Nested lists are checked as well, since they have to survive the way back from the
        // worker thread.
        QCOMPARE(read.last().pressSheetItems, QList<int>({1, 2}));
        QCOMPARE(read.last().workflow.size(), 1);
    }

    void labelBytesBecomeLatin1Characters()
    {
        // Four bytes above 0x7F that do not form valid UTF-8. Decoding them as UTF-8 would put
        // replacement characters into the label.
        const QByteArray bytes("^XA^FD\xC4\xE9\xFF\x80^XZ");
        m_server.respond("GET", "/api/ship-groups/X1/labels/packing-list",
                         {200, "OK", R"({"label":")" + bytes.toBase64() + R"("})"});
        const QString label = awaitTask(m_labels.fetchShipBoxLabel("X1"));
        // One character per byte: equal sizes rule out a decoding that merges or drops bytes.
        QCOMPARE(label.size(), bytes.size());
        QCOMPARE(label, QStringLiteral("^XA^FD") + QChar(0xC4) + QChar(0xE9) + QChar(0xFF) + QChar(0x80)
                            + QStringLiteral("^XZ"));
    }

    // Page 1 holds two bins, far fewer than the 100 asked for, and still page 2 is requested: only
    // an empty page ends the search. Page 3 has a bin ready, so going on past the empty page would
    // show both in the result and in the number of requests.
    void binsArePagedUntilAnEmptyPage()
    {
        m_server.respond("GET", "/api/bins?page=1&per_page=100", {200, "OK", list({bin(1), bin(2)})});
        m_server.respond("GET", "/api/bins?page=2&per_page=100", {200, "OK", "[]"});
        m_server.respond("GET", "/api/bins?page=3&per_page=100", {200, "OK", list({bin(3)})});
        const QList<Bin> bins = awaitTask(m_bins.searchAllBins());
        QCOMPARE(bins.size(), 2);
        QCOMPARE(bins[0].id, 1);
        QCOMPARE(bins[1].id, 2);
        QCOMPARE(m_server.requests().size(), 2);
    }

    // Finding nothing is a normal result, not an error: "[]" with status 200 gives an empty list
    // and no exception.
    void emptySearchIsAnEmptyList()
    {
        m_server.respond("GET", "/api/product-boxes?barcode-starts-with=T9-", {200, "OK", "[]"});
        QVERIFY(awaitTask(m_productBoxes.searchProductBoxes({{"barcode-starts-with", "T9-"}})).isEmpty());
        m_server.respond("GET", "/api/printers", {200, "OK", "[]"});
        QVERIFY(awaitTask(m_printers.fetchLabelPrintersInfo()).isEmpty());
    }

    void dotCodesNeverLeaveTheStation()
    {
        // As a path segment, ".." means the parent, and percent-encoding does not help because the
        // dot is an unreserved character. The code is therefore refused with an exception before a
        // request is made, which the count of 0 confirms.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, awaitTask(m_productBoxes.fetchProductBox("..")));
        QCOMPARE(m_server.requests().size(), 0);
    }

private:
    FakeHttpServer m_server;
    // The transport and remote log the clients send with, as the station sets them up.
    QNetworkAccessManager m_transport;
    PaperTrailClient m_log;
    // Built from the transport and the log, so it has to be declared after them; the API objects
    // below take the client in turn. Members are destroyed in reverse order, so what is referred
    // to outlives its users.
    RestClient m_client{m_transport, m_log};
    PressSheetsApi m_pressSheets{m_client};
    PressSheetItemsApi m_pressSheetItems{m_client};
    OrdersApi m_orders{m_client};
    ComponentsApi m_components{m_client};
    ProductBoxesApi m_productBoxes{m_client};
    ShipGroupsApi m_shipGroups{m_client};
    BinsApi m_bins{m_client};
    LabelsApi m_labels{m_client};
    NotesApi m_notes{m_client};
    LabelPrinterInfoApi m_printers{m_client};
    // A member and not a local of a row's function: findOrderItemsForPressSheet writes into the
    // sheet once the answer is there, and by then the function that started the call has returned.
    PressSheet m_sheet;
};

STATION_TEST_GUILESS_MAIN(TestQuillonApis)
#include "tst_quillon_apis.moc"
