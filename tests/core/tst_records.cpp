/*
 * Checks how the station's data records are read from JSON and written back. A test usually takes
 * a sample from fixture(), may alter it, passes it through the reader and writer that roundTrip()
 * finds under the same name, and compares the compact text of the result. Input that must be
 * refused is recognised by the text of the JsonParseError it raises. Table-driven tests get their
 * rows from the slot of the same name ending in _data. The samples are shared, but each test
 * parses its own copy, so the tests don't depend on each other's order.
 */
#include "core/data/basket.h"
#include "core/data/bin.h"
#include "core/data/box.h"
#include "core/data/component.h"
#include "core/data/iso_date_time.h"
#include "core/data/json_parse_error.h"
#include "core/data/json_reader.h"
#include "core/data/label_printer_info.h"
#include "core/data/machine.h"
#include "core/data/order_item.h"
#include "core/data/press_sheet.h"
#include "core/data/printing_data.h"
#include "core/data/product_box.h"
#include "core/data/product_table.h"
#include "core/data/ship_group.h"
#include "core/data/shipment_response.h"
#include "core/data/tags_sheet.h"
#include "workflow_test_strings.h"
#include "test_main.h"

#include <QTest>

#include <functional>

namespace {

// The JSON that a ProductTable item carries as base64 under "info". Tests build variants by
// replacing exact pieces of this text, such as the expires key with its comma, and one test
// compares written output with it byte for byte. A change of spacing or key order would make those
// replacements find nothing and leave the good payload in place.
const char kItemPayload[] =
    R"({"order":5001,"orderItem":2,"frontPreview":"http://img/f.png","backPreview":"","pressSheetId":12345,)"
    R"("quantity":40,"boxType":"S10","isComponent":false,"expires":1709649000000,"isSingle":false,"isRush":true,)"
    R"("positions":[1,2]})";

// Base64 text has no quotes or backslashes, so the result can be spliced into a JSON string
// literal without escaping.
QByteArray base64Of(const QByteArray &bytes)
{
    return bytes.toBase64();
}

// One well-formed server object per record, keys in the order the station writes them back.
QByteArray fixture(const QString &record)
{
    // Each sample is both the input and the expected output of the round trip, so it must hold the
    // keys the writer emits, in its order and form. Dates carry three fraction digits, and
    // whole-number reals would have to be spelled with ".0". The PressSheet date has no "Z" and so
    // also covers local time, while most other dates here are in UTC.
    static const QHash<QString, QByteArray> fixtures = {
        {"ProductBox",
         R"({"barcode":"PB-1001","bin":"A-01","order":5001,"order_item":2,"quantity":40,"status":"valid",)"
         R"("weight":3.25,"product_box_type":"S10","press_sheet":777,"shipping_box":"SB-9",)"
         R"("press_sheet_items":[1,2,3],"workflow":["done:boxing","is ready for:binning","needs:ship label"],)"
         R"("expires":"2024-03-05T14:30:00.000Z"})"},
        {"ShipGroup",
         R"({"id":"SG-77","bin":"B-02","order":5001,"box_barcode":"BX-1","weight":12.5,"weight_units":"lb",)"
         R"("ship_type":"ground","contract":"C1","truck":"T4","product_box_type":"L20","shipping_date":"2024-03-06",)"
         R"("tracking_number":"1Z999","workflow":["is ready for:ship label"],)"
         R"("items":[{"reference_id":"R-1","status":"in bin","product":"Flyer","quantity":100}],)"
         R"("expires":"2024-03-07T08:00:00.000Z"})"},
        {"Bin",
         R"({"id":12,"aisle":"A","name":"A-12","preference":3,"primary_assignment":"rush","ship_group":"SG-77",)"
         R"("order":5001,"enabled":true})"},
        {"LabelPrinterInfo", R"({"name":"Zebra1","service_address":"http://10.0.0.5/print","enabled":true})"},
        {"ShipmentResponse",
         R"({"id":9,"data":"XlhBXlha","tradeDocumentData":null,"tradeDocumentSent":false,"format":"ZPL",)"
         R"("trackingNumber":"1Z999","price":12.75,"currencyCode":"USD","deliveryDate":"2024-03-08T17:00:00.000Z",)"
         R"("packageTag":null,"weight":2.5,"serviceCode":"GND","shipperType":"UPS"})"},
        {"PressSheet",
         R"({"id":12345,"quantity":500,"status":"valid","is_inline_production":true,)"
         R"("workflow":["done:printing:front","needs:printing:back","needs:boxing"],)"
         R"("previews":{"front":"http://img/f.png","back":"http://img/b.png"},)"
         R"("original":{"uv_front":"http://s3/uvf.pdf"},"expires":"2024-03-05T14:30:00.000"})"},
        {"PressSheetItem",
         R"({"press_sheet":12345,"position":4,"order":5001,"order_item":2,"signature":1,"url":"http://img/p4.png",)"
         R"("flip":false,"reprint_count":0,"copy_count":1,"is_valid":true,"is_blank":false,"is_processed":true,)"
         R"("is_reprinted":false,"auto_qc":true,"contract":"C1","produces":"flyer","box_by_multiples":50,)"
         R"("back_trim_required":false,"quantity_to_box":250,"singleton_slots":2})"},
        {"OrderItem",
         R"({"order":5001,"number":2,"reference_id":"R-5001-2","status":"valid","quantity":500,)"
         R"("quantity_to_box":250,"expires":"2024-03-05T14:30:00.000Z",)"
         R"("product":{"name":"Flyer","width":8.5,"height":11.5,"printable":true,"enabled":true},)"
         R"("files_previews":{"front":{"small":"http://img/fs.png","medium":"http://img/fm.png"},)"
         R"("back":{"medium":"http://img/bm.png"}}})"},
        {"Product", R"({"name":"Flyer","width":8.5,"height":11.5,"printable":false,"enabled":true})"},
        {"Component",
         R"({"barcode":"C-1","order":5001,"order_item":2,"quantity":10,"press_sheet":12345,"press_sheet_item":4,)"
         R"("staging_area":"S1","workflow":["needs:staging"],"valid":true})"},
        {"Basket",
         R"({"id":3,"substrate":"Gloss 100#","substrateWidth":28.5,"substrateHeight":40.5,"operation":"uv",)"
         R"("machine":"HP-1","state":"ready","count":2,"quantity":900,"shippingPeriods":"AM",)"
         R"("jobs":[{"id":1,"outerId":"12345","proxyJobId":77,"priority":1,"quantity":500,"printed":0,"state":"new"}]})"},
        {"Job", R"({"id":1,"outerId":"12345","proxyJobId":77,"priority":1,"quantity":500,"printed":0,"state":"new"})"},
        {"Machine",
         R"({"id":4,"name":"HP Indigo 1","shortName":"HP-1","isEnabled":true,"proxyUrl":"http://proxy/1",)"
         R"("category":"digital","defaultTrayName":"Tray 1","stackerHeight":60.5})"},
        {"Box", R"({"Type":"S10","Width":10.5,"Height":8.5,"Depth":4.5,"Enable":true})"},
        {"Tag", R"({"tagId":"T-0001","boxType":"S10","state":"assigned","row":1,"column":2,"details":"x"})"},
        {"TagsSheet",
         R"({"id":88,"status":1,"type":"box","tags":[{"tagId":"T-0001","boxType":"","state":"","row":1,"column":2,)"
         R"("details":""}],"created":"2024-03-05","rows":10,"columns":3,"tagsQuantity":30})"},
        {"PrintingData", R"({"appId":"240305023012345","printer":"Zebra1","dataFormat":"pdf","data":"XlhBXlha"})"},
        {"ProductTable",
         R"({"name":"Table 3","items":[{"info":")" + base64Of(kItemPayload) + R"(","id":"X1"}]})"},
    };
    // An unknown record name gives empty bytes, which parsed() can't parse, so a misspelt name
    // ends the test with an exception instead of passing.
    return fixtures.value(record);
}

using RoundTrip = std::function<ordered_json(const ordered_json &)>;

// Works for a record type with a static fromJson() and a const toJson(). The std::function hides
// the type, so records of different types can share one map.
template<class T> RoundTrip roundTripOf()
{
    // A JsonParseError from fromJson() passes through to the caller; keyRules() relies on that to
    // see why a record was refused.
    return [](const ordered_json &json) { return T::fromJson(json).toJson(); };
}

RoundTrip roundTrip(const QString &record)
{
    // The names must match those in fixture() and, for the order check, the list in
    // roundTripKeepsKeyOrder_data(). A new record therefore needs an entry in all three. A name
    // not found here gives an empty function, and calling it throws std::bad_function_call.
    static const QHash<QString, RoundTrip> parsers = {
        {"ProductBox", roundTripOf<ProductBox>()},
        {"ShipGroup", roundTripOf<ShipGroup>()},
        {"Bin", roundTripOf<Bin>()},
        {"LabelPrinterInfo", roundTripOf<LabelPrinterInfo>()},
        {"ShipmentResponse", roundTripOf<ShipmentResponse>()},
        {"PressSheet", roundTripOf<PressSheet>()},
        {"PressSheetItem", roundTripOf<PressSheetItem>()},
        {"OrderItem", roundTripOf<OrderItem>()},
        {"Product", roundTripOf<Product>()},
        {"Component", roundTripOf<Component>()},
        {"Basket", roundTripOf<Basket>()},
        {"Job", roundTripOf<Job>()},
        {"Machine", roundTripOf<Machine>()},
        {"Box", roundTripOf<Box>()},
        {"Tag", roundTripOf<Tag>()},
        {"TagsSheet", roundTripOf<TagsSheet>()},
        {"PrintingData", roundTripOf<PrintingData>()},
        {"ProductTable", roundTripOf<ProductTable>()},
    };
    return parsers.value(record);
}

// Malformed text raises the JSON library's own exception, not JsonParseError, so a typing mistake
// in a test row isn't mistaken for a record that was refused as expected.
ordered_json parsed(const QByteArray &text)
{
    return ordered_json::parse(text.constData(), text.constData() + text.size());
}

// Comparing text is stricter than comparing JSON values: 3 and 3.0 are equal as values but differ
// here, so the dump also shows whether a number was kept as an int or a real. Key order shows as
// well, because ordered_json keeps it.
QString dumped(const ordered_json &json)
{
    return QString::fromStdString(json.dump());
}

// The text a missing expiry is written as, with its JSON quotes. It is computed because the marker
// is in local time and its text depends on the machine's zone: one millisecond after the epoch
// reads 1970-01-01T02:00:00.001 where the local time was two hours ahead of UTC.
QString markerText()
{
    return QLatin1Char('"') + formatIsoDateTime(noExpiryMarker()) + QLatin1Char('"');
}

} // namespace

// Qt Test calls the private slots itself. For a slot with a _data partner it runs the partner
// first, then the slot once for each row, so a column's name and type must match the QFETCH that
// reads it.
class TestRecords : public QObject
{
    Q_OBJECT

private slots:
    void roundTripKeepsKeyOrder_data();
    void roundTripKeepsKeyOrder();
    void keyRules_data();
    void keyRules();
    void dateTimes_data();
    void dateTimes();
    void noExpiryMarkerIsLocalEpochPlusOne();
    void placeholders();
    void derivedPreviews();
    void productItem_data();
    void productItem();
    void productItemWritesPayloadInOrder();
    void printingData();
    void shippingLabelIsLatin1();
    void listFailsWhole();
};

void TestRecords::roundTripKeepsKeyOrder_data()
{
    QTest::addColumn<QString>("record");
    // The text is used both as the row name and as the key into the two maps. addRow() takes a
    // printf-style format, hence the "%s".
    for (const char *record : {"ProductBox", "ShipGroup", "Bin", "LabelPrinterInfo", "ShipmentResponse", "PressSheet",
                               "PressSheetItem", "OrderItem", "Product", "Component", "Basket", "Job", "Machine", "Box",
                               "Tag", "TagsSheet", "PrintingData", "ProductTable"})
        QTest::addRow("%s", record) << QString::fromLatin1(record);
}

void TestRecords::roundTripKeepsKeyOrder()
{
    QFETCH(QString, record);
    const ordered_json json = parsed(fixture(record));
    // The expected side is the sample parsed and dumped again, which removes any difference in
    // spacing and leaves key order, values and number form to be compared.
    QCOMPARE(dumped(roundTrip(record)(json)), dumped(json));
}

// Each row changes one thing in an otherwise good sample, so the outcome can be put down to that
// change. A row expects either an error text or a written value, and the other column stays empty.
void TestRecords::keyRules_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("key");      // "old>new" renames, "*" replaces the whole object
    QTest::addColumn<QByteArray>("value"); // JSON text; empty removes the key
    QTest::addColumn<QString>("error");    // part of the failure text; empty when the record parses
    QTest::addColumn<QString>("written");  // toJson()[key] when it parses; "absent" for no key

    // Both are empty strings; the two names only make rows easier to read. An empty error column
    // means the record must parse, while an empty written column belongs to a row that must fail
    // and is never compared.
    const QString ok;
    const QString none;
    // Required / optional / null / mistyped.
    QTest::addRow("box without weight") << "ProductBox" << "weight" << QByteArray() << "ProductBox: key \"weight\" missing" << none;
    QTest::addRow("box without order_item") << "ProductBox" << "order_item" << QByteArray()
                                            << "ProductBox: key \"order_item\" missing" << none;
    QTest::addRow("box weight as text") << "ProductBox" << "weight" << QByteArray("\"3\"")
                                        << "ProductBox: key \"weight\" is not a number (got string)" << none;
    // A number with a fraction part is refused for an int field even if its value is whole. The
    // other way round is allowed: the next row gives 3 for a real field and gets 3.0 back.
    QTest::addRow("box quantity 2.0") << "ProductBox" << "quantity" << QByteArray("2.0")
                                      << "key \"quantity\" is not an int (got number)" << none;
    QTest::addRow("box weight 3 is a number") << "ProductBox" << "weight" << QByteArray("3") << ok << "3.0";
    // Null is taken as "no value" for these two fields and comes back as the plain default, 0 or
    // an empty text, not as null.
    QTest::addRow("box press_sheet null") << "ProductBox" << "press_sheet" << QByteArray("null") << ok << "0";
    QTest::addRow("box bin null") << "ProductBox" << "bin" << QByteArray("null") << ok << "\"\"";
    // A text that starts with byte-order marks keeps them: they are part of the code a label carries.
    QTest::addRow("box barcode of byte-order marks") << "ProductBox" << "barcode" << QByteArray(R"("\uFEFF\uFEFFPB1")")
                                                     << ok << QString::fromUtf8("\"\xEF\xBB\xBF\xEF\xBB\xBFPB1\"");
    QTest::addRow("box bin as number") << "ProductBox" << "bin" << QByteArray("7") << "key \"bin\" is not a text" << none;
    // A missing expiry and an unreadable one are handled differently: the first becomes the
    // no-expiry marker, the second refuses the record. Otherwise a garbled date would turn into a
    // box without an expiry.
    QTest::addRow("box without expires") << "ProductBox" << "expires" << QByteArray() << ok << markerText();
    QTest::addRow("box expires unparsable") << "ProductBox" << "expires" << QByteArray("\"tomorrow\"")
                                            << "key \"expires\" is not an ISO 8601 date-time" << none;
    QTest::addRow("box unknown status") << "ProductBox" << "status" << QByteArray("\"shipped\"")
                                        << "unknown EntityStatus word \"shipped\"" << none;
    // Null is accepted for the bin above but not for the status, which has to be one of the known
    // words.
    QTest::addRow("box status null") << "ProductBox" << "status" << QByteArray("null")
                                     << "key \"status\" is not a text (got null)" << none;
    // One bad step refuses the whole box, even though the step before it is well formed. A step
    // needs a colon between its status and its action, which "done" lacks.
    QTest::addRow("box bad step") << "ProductBox" << "workflow" << QByteArray(R"(["done:boxing","done"])")
                                  << "Invalid value for workflow element done" << none;
    QTest::addRow("box step not text") << "ProductBox" << "workflow" << QByteArray("[1]")
                                       << "holds number where a workflow string belongs" << none;
    QTest::addRow("box position 1.5") << "ProductBox" << "press_sheet_items" << QByteArray("[1,1.5]")
                                      << "key \"press_sheet_items\" holds number where an int belongs" << none;
    // 4294967296 is 2 to the power of 32. Cut down to 32 bits it would become 0, which is also
    // what a null or missing number reads as in other rows, so the range has to be checked before
    // narrowing.
    QTest::addRow("box int out of range") << "ProductBox" << "order" << QByteArray("4294967296")
                                          << "key \"order\" is out of range" << none;
    // One below the smallest 32-bit int; cut down it would wrap round to 2147483647.
    QTest::addRow("box int below range") << "ProductBox" << "order" << QByteArray("-2147483649")
                                         << "key \"order\" is out of range" << none;
    QTest::addRow("box not an object") << "ProductBox" << "*" << QByteArray("[]")
                                       << "ProductBox: expected a JSON object, got array" << none;

    // The weight is optional here although ProductBox requires it, so the rule for a key can't be
    // carried over from one record to another.
    QTest::addRow("group without weight") << "ShipGroup" << "weight" << QByteArray() << ok << "0.0";
    QTest::addRow("group without items") << "ShipGroup" << "items" << QByteArray() << "key \"items\" missing" << none;
    // An empty list is valid, but the row above shows that the key itself must be present.
    QTest::addRow("group empty items") << "ShipGroup" << "items" << QByteArray("[]") << ok << "[]";
    // The message is built up from the outside in: the group and its key, the index of the element
    // counted from 0, then the line's own message. A maintainer who changes one of these prefixes
    // changes the text of nested errors too.
    QTest::addRow("group line unknown status")
        << "ShipGroup" << "items" << QByteArray(R"([{"reference_id":"R","status":"lost","product":"F","quantity":1}])")
        << "ShipGroup: key \"items\" element 0: ShipGroupItem: key \"status\" holds unknown ShipGroupItemStatus word "
           "\"lost\""
        << none;
    QTest::addRow("group line status not yet boxed")
        << "ShipGroup" << "items"
        << QByteArray(R"([{"reference_id":"R","status":"not yet boxed","product":"F","quantity":1}])") << ok
        << R"([{"reference_id":"R","status":"not yet boxed","product":"F","quantity":1}])";
    QTest::addRow("group id as number") << "ShipGroup" << "id" << QByteArray("77") << "key \"id\" is not a text" << none;

    QTest::addRow("bin order null") << "Bin" << "order" << QByteArray("null") << ok << "0";
    QTest::addRow("bin without enabled") << "Bin" << "enabled" << QByteArray() << "key \"enabled\" missing" << none;
    // Numbers aren't converted to bool, so 1 doesn't count as true.
    QTest::addRow("bin enabled as 1") << "Bin" << "enabled" << QByteArray("1") << "key \"enabled\" is not a bool" << none;
    QTest::addRow("printer without address") << "LabelPrinterInfo" << "service_address" << QByteArray()
                                             << "missing" << none;

    QTest::addRow("sheet without expires") << "PressSheet" << "expires" << QByteArray() << ok << markerText();
    QTest::addRow("sheet without inline flag") << "PressSheet" << "is_inline_production" << QByteArray() << ok << "false";
    QTest::addRow("sheet without previews") << "PressSheet" << "previews" << QByteArray() << "key \"previews\" missing"
                                            << none;
    // The key inside the map is named in the message too, since the outer key alone wouldn't tell
    // which preview is wrong.
    QTest::addRow("sheet preview not text") << "PressSheet" << "previews" << QByteArray(R"({"front":1})")
                                            << "key \"previews\" holds number under \"front\"" << none;
    QTest::addRow("sheet original null") << "PressSheet" << "original" << QByteArray("null")
                                         << "key \"original\" is not an object (got null)" << none;
    QTest::addRow("sheet quantity 2.0") << "PressSheet" << "quantity" << QByteArray("2.0") << "is not an int" << none;

    // A missing number reads as 0 in these rows, but singleton_slots falls back to 1. Other keys,
    // such as auto_qc, have no fallback.
    QTest::addRow("position without order") << "PressSheetItem" << "order" << QByteArray() << ok << "0";
    QTest::addRow("position without order_item") << "PressSheetItem" << "order_item" << QByteArray() << ok << "0";
    QTest::addRow("position without copy_count") << "PressSheetItem" << "copy_count" << QByteArray() << ok << "0";
    QTest::addRow("position without singleton_slots") << "PressSheetItem" << "singleton_slots" << QByteArray() << ok << "1";
    QTest::addRow("position without auto_qc") << "PressSheetItem" << "auto_qc" << QByteArray() << "missing" << none;

    // Unlike ProductBox and PressSheet, an order item must bring its expiry; there is no fall-back
    // to the marker.
    QTest::addRow("order item without expires") << "OrderItem" << "expires" << QByteArray() << "key \"expires\" missing"
                                                << none;
    // A value that isn't an object, be it an array, a text or null, counts as "no previews" and is
    // written back as an empty object. The tolerance ends there: once the value is an object, a
    // wrong type inside it refuses the order item, as the rows after these show.
    QTest::addRow("order item previews empty array") << "OrderItem" << "files_previews" << QByteArray("[]") << ok << "{}";
    QTest::addRow("order item previews text") << "OrderItem" << "files_previews" << QByteArray("\"none\"") << ok << "{}";
    QTest::addRow("order item previews null") << "OrderItem" << "files_previews" << QByteArray("null") << ok << "{}";
    QTest::addRow("order item preview side not object") << "OrderItem" << "files_previews"
                                                        << QByteArray(R"({"front":"x"})") << "under \"front\"" << none;
    QTest::addRow("order item preview url not text") << "OrderItem" << "files_previews"
                                                     << QByteArray(R"({"front":{"medium":5}})")
                                                     << "under \"front\".\"medium\"" << none;
    QTest::addRow("order item product lacks width")
        << "OrderItem" << "product" << QByteArray(R"({"name":"F","height":1,"printable":true,"enabled":true})")
        << "OrderItem: key \"product\" Product: key \"width\" missing" << none;
    QTest::addRow("order item bad status") << "OrderItem" << "status" << QByteArray("\"gone\"") << "EntityStatus" << none;

    QTest::addRow("product width 5") << "Product" << "width" << QByteArray("5") << ok << "5.0";
    QTest::addRow("product without name") << "Product" << "name" << QByteArray() << "key \"name\" missing" << none;

    // A missing or null flag reads as false, so a component counts as valid only if the data says
    // so. A text is still refused.
    QTest::addRow("component without valid") << "Component" << "valid" << QByteArray() << ok << "false";
    QTest::addRow("component valid null") << "Component" << "valid" << QByteArray("null") << ok << "false";
    QTest::addRow("component valid false") << "Component" << "valid" << QByteArray("false") << ok << "false";
    QTest::addRow("component valid as text") << "Component" << "valid" << QByteArray("\"yes\"") << "is not a bool" << none;

    // An absent delivery date stays absent and is written as null. The no-expiry marker isn't used
    // for it.
    QTest::addRow("shipment without deliveryDate") << "ShipmentResponse" << "deliveryDate" << QByteArray() << ok << "null";
    // A blank may stand in place of the "T", and an offset is converted to UTC on reading: 17:00
    // at +02:00 is written as 15:00 with a "Z". The original offset isn't kept.
    QTest::addRow("shipment delivery with offset") << "ShipmentResponse" << "deliveryDate"
                                                   << QByteArray("\"2024-03-08 17:00:00+02:00\"") << ok
                                                   << "\"2024-03-08T15:00:00.000Z\"";
    // Null survives the round trip here, whereas a null bin on a product box turns into an empty
    // text.
    QTest::addRow("shipment currency null") << "ShipmentResponse" << "currencyCode" << QByteArray("null") << ok << "null";
    QTest::addRow("shipment trade document text") << "ShipmentResponse" << "tradeDocumentData" << QByteArray("\"PDF\"")
                                                  << ok << "\"PDF\"";
    QTest::addRow("shipment price 12") << "ShipmentResponse" << "price" << QByteArray("12") << ok << "12.0";
    QTest::addRow("shipment id 9.0") << "ShipmentResponse" << "id" << QByteArray("9.0") << "is not an int" << none;
    QTest::addRow("shipment without weight") << "ShipmentResponse" << "weight" << QByteArray() << "missing" << none;

    QTest::addRow("basket without shippingPeriods") << "Basket" << "shippingPeriods" << QByteArray() << ok << "null";
    QTest::addRow("basket job lacks state")
        << "Basket" << "jobs" << QByteArray(R"([{"id":1,"outerId":"1","proxyJobId":7,"priority":1,"quantity":5,"printed":0}])")
        << "Basket: key \"jobs\" element 0: Job: key \"state\" missing" << none;
    QTest::addRow("machine without tray") << "Machine" << "defaultTrayName" << QByteArray() << ok << "\"\"";
    QTest::addRow("machine stacker 60") << "Machine" << "stackerHeight" << QByteArray("60") << ok << "60.0";
    // Renames the key and keeps its value, which shows that keys are matched by exact case: "type"
    // doesn't stand in for "Type".
    QTest::addRow("box lower-case type") << "Box" << "Type>type" << QByteArray() << "Box: key \"Type\" missing" << none;
    QTest::addRow("tag without boxType") << "Tag" << "boxType" << QByteArray() << ok << "\"\"";
    QTest::addRow("tag without row") << "Tag" << "row" << QByteArray() << "key \"row\" missing" << none;
    // Several keys are missing from this tag. The expected text stops at "Tag:", so the row
    // doesn't depend on which of them is reported first.
    QTest::addRow("sheet tag incomplete") << "TagsSheet" << "tags" << QByteArray(R"([{"tagId":"T"}])")
                                          << "TagsSheet: key \"tags\" element 0: Tag:" << none;

    // A missing or null format means zpl, but an unknown word is an error and doesn't fall back to
    // zpl.
    QTest::addRow("job without dataFormat") << "PrintingData" << "dataFormat" << QByteArray() << ok << "\"zpl\"";
    QTest::addRow("job dataFormat null") << "PrintingData" << "dataFormat" << QByteArray("null") << ok << "\"zpl\"";
    QTest::addRow("job unknown format") << "PrintingData" << "dataFormat" << QByteArray("\"ps\"")
                                        << "unknown DataFormat word \"ps\"" << none;
    QTest::addRow("job without appId") << "PrintingData" << "appId" << QByteArray() << "key \"appId\" missing" << none;
    QTest::addRow("job data not base64") << "PrintingData" << "data" << QByteArray("\"@@@\"") << "not valid base64"
                                         << none;
    // Without data the key is left out of the output altogether, not written as null or as an
    // empty text.
    QTest::addRow("job data null") << "PrintingData" << "data" << QByteArray("null") << ok << "absent";
    QTest::addRow("job without data") << "PrintingData" << "data" << QByteArray() << ok << "absent";
    QTest::addRow("table items not array") << "ProductTable" << "items" << QByteArray("{}") << "is not an array" << none;
}

void TestRecords::keyRules()
{
    QFETCH(QString, record);
    QFETCH(QString, key);
    QFETCH(QByteArray, value);
    QFETCH(QString, error);
    QFETCH(QString, written);

    ordered_json json = parsed(fixture(record));
    QVERIFY(json.is_object());
    std::string name = key.toStdString();
    // There are four ways to alter the sample: replace the whole object, rename a key, remove a
    // key, or set a key. The two markers are tested first because their rows may also have an
    // empty value, which would otherwise be read as "remove".
    if (key == QLatin1String("*")) {
        json = parsed(value);
    } else if (key.contains(QLatin1Char('>'))) {
        const QStringList names = key.split(QLatin1Char('>'));
        // A copy, because the erase below destroys the original, and ordered_json may move its
        // elements on erase and insert. The renamed key lands at the end, which doesn't matter as
        // these rows expect a parse error.
        const ordered_json moved = json[names.at(0).toStdString()];
        json.erase(names.at(0).toStdString());
        json[names.at(1).toStdString()] = moved;
    } else if (value.isEmpty()) {
        // erase() returns how many keys it removed. Insisting on 1 catches a misspelt key in a
        // row, which would otherwise leave the sample whole and test nothing.
        QVERIFY(json.erase(name) == 1);
    } else {
        // An existing key keeps its place in the object; a new one is added at the end.
        json[name] = parsed(value);
    }

    try {
        // Only JsonParseError is caught below. Any other exception leaves the test, so a wrong
        // kind of error can't pass as the expected refusal.
        const ordered_json out = roundTrip(record)(json);
        QVERIFY2(error.isEmpty(), "parsed a record that must fail");
        if (written == QLatin1String("absent"))
            QVERIFY(!out.contains(name));
        else
            QCOMPARE(dumped(out.at(name)), written);
    } catch (const JsonParseError &failure) {
        // A failure in a row that should have parsed shows its own text, so the cause can be read
        // from the test log.
        QVERIFY2(!error.isEmpty(), qPrintable(failure.text()));
        QVERIFY2(failure.text().contains(error), qPrintable(failure.text()));
    }
}

void TestRecords::dateTimes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written"); // empty: must not parse

    // A time without a zone is local and is written back without a "Z". That ending is the only
    // thing that tells local time from UTC in the text.
    QTest::addRow("local") << "2024-03-05T14:30:00" << "2024-03-05T14:30:00.000";
    QTest::addRow("blank and UTC") << "2024-03-05 14:30:00.000Z" << "2024-03-05T14:30:00.000Z";
    // Fractions are brought to three digits. In the next row ".5" means half a second and becomes
    // ".500", not five milliseconds.
    QTest::addRow("micro fraction") << "2024-03-05T14:30:00.123456Z" << "2024-03-05T14:30:00.123Z";
    QTest::addRow("short fraction") << "2024-03-05T14:30:00.5" << "2024-03-05T14:30:00.500";
    QTest::addRow("no seconds") << "2024-03-05T14:30" << "2024-03-05T14:30:00.000";
    QTest::addRow("offset becomes UTC") << "2024-03-05T14:30:00+02:00" << "2024-03-05T12:30:00.000Z";
    // A negative offset is added to reach UTC: 14:30 plus 1:30 gives 16:00, and the fraction
    // stays. The row after this one subtracts three hours from 01:00 and so lands on the previous
    // day.
    QTest::addRow("offset without colon") << "2024-03-05T14:30:00.250-0130" << "2024-03-05T16:00:00.250Z";
    QTest::addRow("offset crossing midnight") << "2024-03-05T01:00:00+03" << "2024-03-04T22:00:00.000Z";
    // A date without a time isn't accepted as midnight. The remaining rows also have to be refused
    // whole: a good beginning followed by junk doesn't count as a date-time.
    QTest::addRow("date only") << "2024-03-05" << "";
    QTest::addRow("month 13") << "2024-13-05T00:00:00" << "";
    QTest::addRow("trailing junk") << "2024-03-05T14:30:00Zjunk" << "";
    QTest::addRow("junk after the offset") << "2024-03-05T14:30:00+02:00junk" << "";
    QTest::addRow("empty fraction") << "2024-03-05T14:30:00.Z" << "";
    QTest::addRow("words") << "yesterday" << "";
    QTest::addRow("empty") << "" << "";
}

void TestRecords::dateTimes()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    const auto value = parseIsoDateTime(text);
    if (written.isEmpty()) {
        // The early return keeps the code below from reading a value that isn't there.
        QVERIFY(!value);
        return;
    }
    QVERIFY(value);
    QCOMPARE(formatIsoDateTime(*value), written);
    // Reading the written text must give the same moment again, so formatting loses nothing that
    // parsing kept.
    QCOMPARE(parseIsoDateTime(written), value);
}

// The marker stands for "never expires" in the records and lies one millisecond after the epoch,
// in local time. Being local, it is written without a "Z". Default-built boxes, groups and sheets
// hold it from the start, so a record that was never filled in has the same expiry as one whose
// key was missing.
void TestRecords::noExpiryMarkerIsLocalEpochPlusOne()
{
    const QDateTime marker = noExpiryMarker();
    QCOMPARE(marker.toMSecsSinceEpoch(), qint64(1));
    QCOMPARE(marker.timeSpec(), Qt::LocalTime);
    QVERIFY(!formatIsoDateTime(marker).endsWith(QLatin1Char('Z')));
    QCOMPARE(ProductBox{}.expiresAt, marker);
    QCOMPARE(ShipGroup{}.expiresAt, marker);
    QCOMPARE(PressSheet{}.expiresAt, marker);
}

void TestRecords::placeholders()
{
    // Only the barcode is set; the rest are defaults, with the status "invalid". In the expected
    // text %1 has no quotes around it because markerText() brings its own.
    const ProductBox box = ProductBox::placeholder(QStringLiteral("PB-9"));
    QCOMPARE(dumped(box.toJson()),
             QStringLiteral(R"({"barcode":"PB-9","bin":"","order":0,"order_item":0,"quantity":0,"status":"invalid",)"
                            R"("weight":0.0,"product_box_type":"","press_sheet":0,"shipping_box":"",)"
                            R"("press_sheet_items":[],"workflow":[],"expires":%1})")
                 .arg(markerText()));

    const PressSheet sheet;
    QCOMPARE(sheet.id, 0);
    QCOMPARE(sheet.status, EntityStatus::invalid);
    QVERIFY(sheet.workflow.isEmpty() && sheet.items.isEmpty() && sheet.previews.isEmpty());

    QCOMPARE(ShipGroup{}.id, QString());
    // A fresh line has its own starting status, not an "invalid" one like the box and the sheet.
    QCOMPARE(ShipGroupItem{}.status, ShipGroupItemStatus::NotYetOnSheet);

    const TagsSheet tags = TagsSheet::placeholder(7);
    QCOMPARE(dumped(tags.toJson()),
             QStringLiteral(R"({"id":7,"status":0,"type":"","tags":[],"created":"","rows":0,"columns":0,"tagsQuantity":0})"));

    // A position carries a placeholder order item made of its order and item number until the real one arrives.
    const PressSheetItem position = PressSheetItem::fromJson(parsed(fixture("PressSheetItem")));
    QCOMPARE(position.orderItem.order, 5001);
    QCOMPARE(position.orderItem.number, 2);
    QCOMPARE(position.orderItem.referenceId, QString());
    QCOMPARE(position.orderItem.status, EntityStatus::invalid);
    QCOMPARE(position.orderItem.expiresAt, noExpiryMarker());
    QCOMPARE(position.orderItem.product.printable, true);
    QCOMPARE(position.orderItem.product.enabled, false);
}

void TestRecords::derivedPreviews()
{
    ordered_json json = parsed(fixture("PressSheet"));
    PressSheet sheet = PressSheet::fromJson(json);
    QCOMPARE(sheet.frontPreview(), QStringLiteral("http://img/f.png"));
    QCOMPARE(sheet.uvFrontOriginalFile(), QStringLiteral("http://s3/uvf.pdf"));
    QCOMPARE(sheet.uvBackOriginalFile(), QString());
    // A braced list of pairs that each start with a text becomes a JSON object, here
    // {"front":"u1"}. It replaces the whole map, so the back preview is gone and must read as
    // empty instead of raising an error.
    json["previews"] = {{"front", "u1"}};
    sheet = PressSheet::fromJson(json);
    QCOMPARE(sheet.frontPreview(), QStringLiteral("u1"));
    QCOMPARE(sheet.backPreview(), QString());
    // The sample has two printing steps, the front done and the back still needed, and the answer
    // is "done". A caller must not take this answer to mean that both sides are printed.
    QCOMPARE(sheet.workflowStatus(WorkflowAction::printing), WorkflowStatus::done);

    ordered_json itemJson = parsed(fixture("OrderItem"));
    OrderItem item = OrderItem::fromJson(itemJson);
    QCOMPARE(item.previewFrontMedium(), QStringLiteral("http://img/fm.png"));
    QCOMPARE(item.previewBackMedium(), QStringLiteral("http://img/bm.png"));
    // Only the small picture is left for the front. The medium one reads as empty; there is no
    // fall-back from one size to the other.
    itemJson["files_previews"] = parsed(R"({"front":{"small":"s"}})");
    item = OrderItem::fromJson(itemJson);
    QCOMPARE(item.previewFrontMedium(), QString());
    QCOMPARE(item.previewBackMedium(), QString());
    itemJson["files_previews"] = ordered_json::array();
    QCOMPARE(OrderItem::fromJson(itemJson).previewFrontMedium(), QString());

    const Component component = Component::fromJson(parsed(fixture("Component")));
    // The JSON holds a bool under "valid", which the record keeps as a status.
    QCOMPARE(component.status, EntityStatus::valid);
    QCOMPARE(component.workflowStatus(WorkflowAction::staging), WorkflowStatus::needs);
}

// An item's "info" is read leniently: if it can't be decoded, fromJson() doesn't throw but returns
// an item whose order and orderItem are -1. The rows also pin down which other fields are still
// filled in at that point.
void TestRecords::productItem_data()
{
    QTest::addColumn<QByteArray>("item");   // %INFO% stands for base64 of the payload
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("order");
    QTest::addColumn<int>("orderItem");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QString>("boxType");
    QTest::addColumn<int>("positions");
    QTest::addColumn<qint64>("expires"); // -1: not read, still "now"

    const QByteArray item = R"({"id":"X1","info":"%INFO%"})";
    const QByteArray good = kItemPayload;
    QByteArray noPositions = good;
    // The comma in front goes too, so that the remaining text is still valid JSON and the row
    // tests a missing key, not a syntax error.
    noPositions.replace(R"(,"positions":[1,2])", "");
    QByteArray noExpires = good;
    noExpires.replace(R"("expires":1709649000000,)", "");
    QByteArray fractionQuantity = good;
    fractionQuantity.replace(R"("quantity":40)", R"("quantity":40.0)");

    QTest::addRow("decodes") << item << good << 5001 << 2 << 40 << "S10" << 2 << qint64(1709649000000);
    // A missing expiry isn't a decoding failure here. It becomes 1, the marker's milliseconds, and
    // the order is still read.
    QTest::addRow("no expires") << item << noExpires << 5001 << 2 << 40 << "S10" << 2 << qint64(1);
    // The payload's fields are filled in turn until one fails. With the positions missing,
    // quantity, box type and expiry have already been read and stay, but order and orderItem are
    // still set to -1. In the next row the quantity itself fails, so the box type and expiry after
    // it keep their defaults.
    QTest::addRow("no positions keeps earlier keys") << item << noPositions << -1 << -1 << 40 << "S10" << 0
                                                     << qint64(1709649000000);
    QTest::addRow("quantity 40.0") << item << fractionQuantity << -1 << -1 << 0 << "" << 0 << qint64(-1);
    // The percent signs aren't base64 characters. This text doesn't contain the %INFO% placeholder
    // either, so the payload given in the row is never used.
    QTest::addRow("info not base64") << QByteArray(R"({"id":"X1","info":"%%not base64%%"})") << good << -1 << -1 << 0
                                     << "" << 0 << qint64(-1);
    QTest::addRow("payload not JSON") << item << QByteArray("order=5001") << -1 << -1 << 0 << "" << 0 << qint64(-1);
    // The byte 0xFF can't occur in UTF-8. Base64 carries it without trouble, so the failure comes
    // only when the decoded bytes are read as JSON.
    QTest::addRow("payload bad UTF-8") << item << QByteArray("{\"order\":1,\"orderItem\":2,\"frontPreview\":\"\xff\"}")
                                       << -1 << -1 << 0 << "" << 0 << qint64(-1);
    QTest::addRow("info missing") << QByteArray(R"({"id":"X1"})") << good << -1 << -1 << 0 << "" << 0 << qint64(-1);
    QTest::addRow("info a number") << QByteArray(R"({"id":"X1","info":5})") << good << -1 << -1 << 0 << "" << 0
                                   << qint64(-1);
}

void TestRecords::productItem()
{
    QFETCH(QByteArray, item);
    QFETCH(QByteArray, payload);
    QFETCH(int, order);
    QFETCH(int, orderItem);
    QFETCH(int, quantity);
    QFETCH(QString, boxType);
    QFETCH(int, positions);
    QFETCH(qint64, expires);

    item.replace("%INFO%", payload.toBase64());
    // Taken before decoding, so an expiry that was never read, and so still holds the time the
    // item was made, can't be earlier than this.
    const QDateTime before = QDateTime::currentDateTime();
    const ProductItem decoded = ProductItem::fromJson(parsed(item));
    // The id stands outside the encoded payload and is read even if the payload is unusable.
    QCOMPARE(decoded.id, QStringLiteral("X1"));
    QCOMPARE(decoded.order, order);
    QCOMPARE(decoded.orderItem, orderItem);
    // An order of -1 is the sign of an undecodable item, whatever else was read. Code that looks
    // only at the quantity could take the item with 40 pieces and no positions for a good one.
    QCOMPARE(decoded.isUndecodable(), order == -1);
    QCOMPARE(decoded.quantity, quantity);
    QCOMPARE(decoded.boxType, boxType);
    QCOMPARE(decoded.positions.size(), positions);
    if (expires >= 0)
        QCOMPARE(decoded.expiresAt.toMSecsSinceEpoch(), expires);
    else
        QVERIFY(decoded.expiresAt >= before);

    // Whatever was read goes back out and reads the same again.
    const ProductItem again = ProductItem::fromJson(decoded.toJson());
    QCOMPARE(again.order, decoded.order);
    QCOMPARE(again.quantity, decoded.quantity);
    QCOMPARE(again.positions, decoded.positions);
    QCOMPARE(again.expiresAt.toMSecsSinceEpoch(), decoded.expiresAt.toMSecsSinceEpoch());

    // Even a value that isn't an object gives an undecodable item instead of an exception, unlike
    // the records tested in keyRules().
    QCOMPARE(ProductItem::fromJson(ordered_json::array()).order, -1);
}

void TestRecords::productItemWritesPayloadInOrder()
{
    QByteArray noExpires = kItemPayload;
    noExpires.replace(R"("expires":1709649000000,)", "");
    ordered_json json = ordered_json::object();
    json["id"] = "X1";
    json["info"] = noExpires.toBase64().toStdString();

    // The input puts "id" first, yet the output starts with "info": the writer sets the order
    // itself and doesn't repeat that of the input. The ProductTable sample relies on the same
    // order.
    const ordered_json out = ProductItem::fromJson(json).toJson();
    QCOMPARE(QString::fromStdString(out.begin().key()), QStringLiteral("info"));
    QCOMPARE(out.at("id").get<std::string>(), std::string("X1"));
    const QByteArray payload = QByteArray::fromBase64(QByteArray::fromStdString(out.at("info").get<std::string>()));
    QByteArray expected = kItemPayload;
    // The expiry was missing from the input but is written in its usual place, with the marker's
    // value of 1. Everything else must match the original payload byte for byte.
    expected.replace(R"("expires":1709649000000)", R"("expires":1)");
    QCOMPARE(payload, expected);
}

void TestRecords::printingData()
{
    PrintingData job;
    job.appId = QStringLiteral("240305023012345");
    job.printer = QStringLiteral("Zebra1");
    QCOMPARE(job.dataFormat, DataFormat::zpl);
    // With no data set, the "data" key is left out, and reading this text gives an equal job
    // again.
    QCOMPARE(job.toString(), QStringLiteral(R"({"appId":"240305023012345","printer":"Zebra1","dataFormat":"zpl"})"));
    QCOMPARE(PrintingData::fromString(job.toString()), job);

    // Goes through every byte value, including zero and those above 127, so a job's data must
    // survive as raw bytes. Handling it as text anywhere on the way would cut it short or change
    // it.
    for (int byte = 0; byte < 256; ++byte)
        job.data.append(char(byte));
    job.dataFormat = DataFormat::pdf;
    const PrintingData back = PrintingData::fromString(job.toString());
    QCOMPARE(back, job);

    // One text that isn't JSON, one of the wrong JSON type and one with keys missing. All must end
    // in a JsonParseError that starts with the record's name, so fromString() may not let the JSON
    // library's own exception through.
    for (const QString &bad : {QStringLiteral("not json"), QStringLiteral("[]"), QStringLiteral(R"({"appId":"A"})")}) {
        try {
            PrintingData::fromString(bad);
            QFAIL(qPrintable(QStringLiteral("accepted ") + bad));
        } catch (const JsonParseError &error) {
            QVERIFY(error.text().startsWith(QLatin1String("PrintingData")));
        }
    }
}

void TestRecords::shippingLabelIsLatin1()
{
    // The bytes above 127 don't form valid UTF-8. Read as Latin-1, each byte becomes one character
    // with the same number, so the sizes match, 0xE9 is found at index 9, and toLatin1() gives
    // back exactly the bytes that went in.
    const QByteArray label = QByteArray("^XA^FDCaf\xe9 \xff\x80^FS^XZ");
    ordered_json json = parsed(fixture("ShipmentResponse"));
    json["data"] = label.toBase64().toStdString();
    const ShipmentResponse shipment = ShipmentResponse::fromJson(json);
    const QString text = shipment.shippingLabel();
    QCOMPARE(text.size(), label.size());
    QCOMPARE(text.at(9), QChar(0xE9));
    QCOMPARE(text.at(11), QChar(0xFF));
    QCOMPARE(text.at(12), QChar(0x80));
    QCOMPARE(text.toLatin1(), label);

    ShipmentResponse broken = shipment;
    // The asterisk isn't a base64 character. The field can be set to any text, so the check has to
    // happen when the label is asked for.
    broken.data = QStringLiteral("not*base64");
    QVERIFY_THROWS_EXCEPTION(JsonParseError, broken.shippingLabel());
}

void TestRecords::listFailsWhole()
{
    const ordered_json bin = parsed(fixture("Bin"));
    ordered_json list = ordered_json::array({bin, bin});
    QCOMPARE(listFromJson<Bin>(list).size(), 2);
    QCOMPARE(listFromJson<Bin>(ordered_json::array()).size(), 0);

    // Damages the second element only. The first is still good, but the caller gets an exception
    // and no partial list; the message counts from 0 and so says "element 1".
    list[1].erase("aisle");
    try {
        listFromJson<Bin>(list);
        QFAIL("a list with a bad element parsed");
    } catch (const JsonParseError &error) {
        QCOMPARE(error.text(), QStringLiteral("element 1: Bin: key \"aisle\" missing"));
    }
    // Neither a single object nor null is taken as a list. An empty result therefore means that
    // the data really held an empty array.
    QVERIFY_THROWS_EXCEPTION(JsonParseError, listFromJson<Bin>(bin));
    QVERIFY_THROWS_EXCEPTION(JsonParseError, listFromJson<Bin>(ordered_json(nullptr)));
}

// The moc file has to be included here because the Q_OBJECT class is defined in a .cpp file: its
// generated code needs the full class and can't be compiled on its own.
STATION_TEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
