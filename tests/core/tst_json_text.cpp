// Service answers read by the station's fast JSON reader must hold exactly the values the JSON
// library's own parser gives (types too: unsigned, signed, float), and refuse what it refuses.
#include "core/data/json_reader.h"
#include "core/data/json_text.h"
#include "core/data/product_box.h"
#include "test_main.h"

#include <QTest>

#include <nlohmann/json.hpp>

namespace {

// The last argument turns exceptions off: text that is refused comes back as a discarded value, so
// good and bad rows can go through the same comparison. The null pointer means that no parser
// callback is used.
ordered_json libraryParse(const QByteArray &text)
{
    return ordered_json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
}

/// Value, type and key order, all the way down.
bool same(const ordered_json &a, const ordered_json &b)
{
    // The library's own comparison finds 2 and 2.0 equal, so the types have to be compared first.
    if (a.type() != b.type())
        return false;
    if (a.is_object()) {
        if (a.size() != b.size())
            return false;
        // The sizes are equal here, so both iterators end together. An ordered_json object is
        // walked in its stored order, which makes a different key order show up as a mismatch.
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
            if (i.key() != j.key() || !same(*i, *j))
                return false;
        }
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!same(a.at(i), b.at(i)))
                return false;
        }
        return true;
    }
    // -0.0 equals 0.0 in a plain comparison; only the sign bit tells them apart.
    if (a.is_number_float())
        return std::signbit(a.get<double>()) == std::signbit(b.get<double>()) && a == b;
    return a == b;
}

// The number goes into both the barcode and the quantity, because arg replaces each %1, so a
// record can be recognised by either.
QByteArray productBox(int i)
{
    return QStringLiteral(R"({"barcode":"PB-%1","order":5,"order_item":1,"quantity":%1,"status":"valid",)"
                          R"("weight":1.5,"product_box_type":"S","press_sheet_items":[1],"workflow":["needs:binning"]})")
        .arg(i)
        .toUtf8();
}

} // namespace

class TstJsonText : public QObject
{
    Q_OBJECT

private slots:
    void valuesAsTheLibraryReadsThem_data()
    {
        // There is no column for the expected result, since the library's parser decides at run
        // time whether a row is accepted and what it holds.
        QTest::addColumn<QByteArray>("text");
        QTest::addRow("records in key order")
            << QByteArray(R"({"z":1,"a":{"y":[true,false,null],"b":"x"},"m":[]} )");
        // Holds both ends of the signed 64-bit range, the first value that needs an unsigned type,
        // and the largest unsigned one.
        QTest::addRow("integers") << QByteArray("[0,1,-1,9223372036854775807,9223372036854775808,"
                                                "18446744073709551615,-9223372036854775808]");
        // One step past either end of the integer range, where the library falls back to a float.
        QTest::addRow("integers beyond 64 bits") << QByteArray("[18446744073709551616,-9223372036854775809]");
        QTest::addRow("2 is not 2.0") << QByteArray("[2,2.0,1e2,1.5e-3,0.1,-0.0,1.7976931348623157e308]");
        // Both the value that survives and the position its key keeps are compared.
        QTest::addRow("a repeated key") << QByteArray(R"({"a":1,"b":2,"a":3})");
        QTest::addRow("escapes and UTF-8")
            << QByteArray("[\"\\u00e9\\ud83d\\ude00\\n\\\"\\\\\\/\\u0000\", \"\xC3\xA9\xF0\x9F\x98\x80\"]");
        QTest::addRow("top-level scalar") << QByteArray(" 42 ");
        QTest::addRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{\"a\":1}");
        QTest::addRow("nesting deeper than 1,024") << QByteArray(1500, '[') + QByteArray(1500, ']');
        QTest::addRow("empty") << QByteArray();
        QTest::addRow("HTML") << QByteArray("<html>oops</html>");
        QTest::addRow("trailing text") << QByteArray("{} x");
        QTest::addRow("cut short") << QByteArray(R"([{"a":1},{"b")");
        QTest::addRow("invalid UTF-8") << QByteArray("[\"\xFF\"]");
        QTest::addRow("number overflow") << QByteArray("[1e400]");
        QTest::addRow("lone surrogate") << QByteArray("[\"\\ud800\"]");
    }

    void valuesAsTheLibraryReadsThem()
    {
        QFETCH(QByteArray, text);
        const ordered_json expected = libraryParse(text);
        const ordered_json read = JsonText::parse(text);
        // Agreement on refusal comes first, because a discarded value has no content to compare.
        QCOMPARE(read.is_discarded(), expected.is_discarded());
        if (!expected.is_discarded())
            QVERIFY2(same(read, expected), (read.dump() + " against " + expected.dump()).c_str());

        // Element by element, an array gives the same elements; anything else gives none.
        QList<ordered_json> elements;
        const JsonText::Shape shape =
            JsonText::forEachElement(text, [&elements](const ordered_json &element) { elements << element; });
        // For example, 42 is valid but gives NotArray, while trailing text after an object gives
        // NotJson.
        const JsonText::Shape expectedShape = expected.is_discarded() ? JsonText::Shape::NotJson
            : expected.is_array()                                     ? JsonText::Shape::Array
                                                                      : JsonText::Shape::NotArray;
        QCOMPARE(shape, expectedShape);
        // The text that is cut short begins with a complete element, yet none may be handed out:
        // the callback must not run before the whole text has proved valid.
        QCOMPARE(elements.size(), expected.is_array() ? qsizetype(expected.size()) : 0);
        for (qsizetype i = 0; i < elements.size(); ++i)
            QVERIFY(same(elements.at(i), expected.at(std::size_t(i))));
    }

    void listsOfRecords()
    {
        QByteArray text = "[";
        for (int i = 0; i < 300; ++i)
            text += (i ? "," : "") + productBox(i);
        text += ']';
        // The list is optional: it is empty of a value when the text is no array, so this must be
        // checked before the records are used.
        const std::optional<QList<ProductBox>> boxes = JsonText::listFromText<ProductBox>(text);
        QVERIFY(boxes);
        QCOMPARE(boxes->size(), 300);
        QCOMPARE(boxes->at(299).barcode, QStringLiteral("PB-299"));
        QCOMPARE(boxes->at(299).quantity, 299);
        // The same records as the whole-tree path makes.
        const QList<ProductBox> whole = listFromJson<ProductBox>(libraryParse(text));
        for (qsizetype i = 0; i < whole.size(); ++i)
            QCOMPARE(boxes->at(i).toJson().dump(), whole.at(i).toJson().dump());

        // A lone record and text that is no JSON give no list at all, whereas an empty array gives
        // a list of size 0.
        QVERIFY(!JsonText::listFromText<ProductBox>(productBox(1)));
        QVERIFY(!JsonText::listFromText<ProductBox>("no list"));
        QCOMPARE(JsonText::listFromText<ProductBox>("[]")->size(), 0);
    }

    // Elements count from zero, so the third record is element 2. The error is thrown for the
    // whole list instead of skipping the record, and the check stops before the key's name,
    // leaving open which missing key is reported first.
    void oneBadElementFailsTheListAndIsNamed()
    {
        const QByteArray text = '[' + productBox(0) + ',' + productBox(1) + R"(,{"barcode":"PB-2"}])";
        try {
            JsonText::listFromText<ProductBox>(text);
            QFAIL("a list with a bad element was read");
        } catch (const JsonParseError &error) {
            QVERIFY2(error.text().startsWith(QStringLiteral("element 2: ProductBox: key \"")), qPrintable(error.text()));
        }
    }
};

STATION_TEST_APPLESS_MAIN(TstJsonText)
#include "tst_json_text.moc"
