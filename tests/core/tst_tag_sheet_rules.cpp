// What the box-tagging pages decide on their own: the type a scanned sheet stands for, the free tags
// of a sheet and what the assign page offers for them, the pages of a tag sheet document, the tag
// grid's selection, and the request the grid is opened with.
#include "core/box_tagging/assign_tags_request.h"
#include "core/box_tagging/tag_sheet_rules.h"
#include "core/data/printing_data.h"
#include "core/printing/pdf_creator.h"
#include "core/settings/app_settings.h"
#include "test_main.h"

#include <QTest>

#include <nlohmann/json.hpp>

namespace {

// Checks the tag sheet rules on boxes and sheets built in memory, without network or disk. The
// helpers here number the tags and lay them out on the sheet, and the expected ids and page
// contents below rest on that numbering. A slot whose name ends in _data fills a table, and the
// slot with the same name without that ending runs once per row, fetching the columns by name.
// Test slots build their own sheets and selections and share just the constant list of enabled
// boxes, so they can run in any order.
Box box(const QString &type, bool enable = true)
{
    Box b;
    b.type = type;
    b.enable = enable;
    return b;
}

// XL is left out on purpose: typeOfSheet uses it as a type that is bound to a tag but not on
// offer.
const QList<Box> kEnabled{box("S"), box("M"), box("L")};

/// A sheet of tags "<id>01".. in sheet order, bound to the given types ("" = free).
TagsSheet sheetOf(int id, const QStringList &boxTypes)
{
    // Tags are appended below, so the sheet has exactly one tag per entry of boxTypes as long as
    // the placeholder starts without tags.
    TagsSheet sheet = TagsSheet::placeholder(id);
    for (qsizetype i = 0; i < boxTypes.size(); ++i) {
        Tag tag;
        // The position is counted from 1 and padded to two digits: sheet 700001 gives TG70000101
        // for i = 0 and TG70000116 for i = 15.
        tag.tagId = QStringLiteral("TG%1%2").arg(id).arg(i + 1, 2, 10, QLatin1Char('0'));
        tag.boxType = boxTypes.at(i);
        // Three tags fill a row from left to right, counted from 1: i = 4 lands in row 2, column
        // 2, and i = 29 in row 10, column 3.
        tag.row = static_cast<int>(i / 3) + 1;
        tag.column = static_cast<int>(i % 3) + 1;
        sheet.tags << tag;
    }
    // The grid stays 10 by 3 however few tags are given; thirty types fill it exactly, and
    // tagsQuantity carries the real count.
    sheet.rows = 10;
    sheet.columns = 3;
    sheet.tagsQuantity = static_cast<int>(boxTypes.size());
    return sheet;
}

QStringList repeated(const QString &text, int times)
{
    QStringList list;
    for (int i = 0; i < times; ++i)
        list << text;
    return list;
}

} // namespace

class TestTagSheetRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onlyEnabledBoxesAreOffered()
    {
        // The disabled box sits between two enabled ones, so the check also shows that the others
        // keep their order.
        const QList<Box> boxes{box("S"), box("XL", false), box("M")};
        QCOMPARE(TagSheetRules::typeNames(TagSheetRules::enabledBoxes(boxes)), (QStringList{"S", "M"}));
    }

    void typeOfSheet_data()
    {
        QTest::addColumn<QStringList>("boxTypes");
        QTest::addColumn<QString>("type");
        QTest::addRow("first bound tag decides") << QStringList{"", "", "M", "S"} << "M";
        // XL is the first bound type but is not enabled. The answer is then empty; the search does
        // not go on to the S behind it.
        QTest::addRow("first bound type unknown") << QStringList{"", "XL", "S"} << "";
        QTest::addRow("no tag bound") << QStringList{"", "", ""} << "";
        QTest::addRow("no tags") << QStringList{} << "";
    }
    void typeOfSheet()
    {
        QFETCH(QStringList, boxTypes);
        QFETCH(QString, type);
        QCOMPARE(TagSheetRules::typeOfSheet(sheetOf(700001, boxTypes), kEnabled), type);
    }

    void sheetIdOfCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<qint64>("id");
        QTest::addRow("sheet id") << "700001" << qint64(700001);
        // The letters in front rule out a tag code, although the digits after them begin with a
        // sheet id.
        QTest::addRow("tag code") << "TG70000101" << qint64(-1);
        QTest::addRow("box type") << "S" << qint64(-1);
        QTest::addRow("empty") << "" << qint64(-1);
        // Qt's own number parsing would take a plus sign and leading blanks, so these rows hold
        // the rule to digits alone.
        QTest::addRow("signed") << "+700001" << qint64(-1);
        QTest::addRow("negative") << "-5" << qint64(-1);
        QTest::addRow("spaced") << " 700001" << qint64(-1);
        // Twenty digits are more than a qint64 can hold; the code must be refused, not cut down or
        // wrapped to some other id.
        QTest::addRow("too long") << "99999999999999999999" << qint64(-1);
    }
    void sheetIdOfCode()
    {
        QFETCH(QString, code);
        QFETCH(qint64, id);
        // -1 stands for "no id" in the table. A code of -5 that was parsed as a number would give
        // -5 and fail here.
        QCOMPARE(TagSheetRules::sheetIdOfCode(code).value_or(-1), id);
    }

    // 18 bound and 12 free tags, the free ones not all at the end.
    void freeTagsInSheetOrder()
    {
        // By position: 01 to 15 are S, 16 to 21 free, 22 to 24 M, and 25 to 30 free.
        QStringList types = repeated("S", 15) + repeated("", 6) + repeated("M", 3) + repeated("", 6);
        const TagsSheet sheet = sheetOf(700001, types);
        // One quantity is offered for each possible count, from 1 up to the 12 free tags.
        QList<int> expected;
        for (int i = 1; i <= 12; ++i)
            expected << i;
        QCOMPARE(TagSheetRules::quantities(sheet), expected);
        QCOMPARE(TagSheetRules::firstFreeTagIds(sheet, 5),
                 (QStringList{"TG70000116", "TG70000117", "TG70000118", "TG70000119", "TG70000120"}));
        // Counting goes on past the bound tags in between.
        QCOMPARE(TagSheetRules::firstFreeTagIds(sheet, 8).mid(6),
                 (QStringList{"TG70000125", "TG70000126"}));
        // Asking for more tags than are free gives all the free ones and is no error.
        QCOMPARE(TagSheetRules::firstFreeTagIds(sheet, 40).size(), 12);
    }

    void assignPageView_data()
    {
        QTest::addColumn<int>("sheetId");
        QTest::addColumn<QStringList>("boxTypes");
        QTest::addColumn<bool>("quantityRow");
        QTest::addColumn<bool>("assignButtons");
        QTest::addColumn<bool>("filledSheetButton");
        QTest::addRow("free tags") << 700001 << (repeated("S", 18) + repeated("", 12)) << true << true << false;
        QTest::addRow("every tag bound") << 700002 << repeated("M", 30) << false << false << true;
        // Sheet id 0 counts as no id. The quantity row needs just a free tag, while the assign
        // buttons need a free tag and an id, and the filled sheet button an id and no free tag.
        QTest::addRow("no sheet id, free tags") << 0 << repeated("", 30) << true << false << false;
        QTest::addRow("no sheet id, all bound") << 0 << repeated("M", 30) << false << false << false;
    }
    void assignPageView()
    {
        QFETCH(int, sheetId);
        QFETCH(QStringList, boxTypes);
        const TagSheetRules::AssignPageView view = TagSheetRules::assignPageView(sheetOf(sheetId, boxTypes));
        // QTEST compares with the column of that name in the current row, so the text must match
        // the one given to addColumn.
        QTEST(view.quantityRow, "quantityRow");
        QTEST(view.assignButtons, "assignButtons");
        QTEST(view.filledSheetButton, "filledSheetButton");
    }

    void documentPages_data()
    {
        QTest::addColumn<QString>("boxType");
        QTest::addRow("bound to S") << "S";
        // An empty type leaves the tags free, and the pages must still be made in full.
        QTest::addRow("skipped") << "";
    }
    void documentPages()
    {
        QFETCH(QString, boxType);
        // The higher id comes first, so pages sorted by id would fail the order checks below.
        const QList<TagsSheet> sheets{sheetOf(790002, repeated(boxType, 30)), sheetOf(790001, repeated(boxType, 30))};
        const QList<PdfPageInfo> pages = TagSheetRules::documentPages(sheets, boxType);
        QCOMPARE(pages.size(), 2);
        // In the order the sheets were started, whatever their ids.
        QCOMPARE(pages.at(0).pageCode, QStringLiteral("790002"));
        QCOMPARE(pages.at(1).pageCode, QStringLiteral("790001"));
        for (int p = 0; p < 2; ++p) {
            QCOMPARE(PdfCreator::cellCount(pages.at(p)), 30);
            // The first and last codes pin the range: the page of 790002 runs from TG79000201 to
            // TG79000230.
            QCOMPARE(pages.at(p).codes.first(), sheets.at(p).tags.first().tagId);
            QCOMPARE(pages.at(p).codes.last(), sheets.at(p).tags.last().tagId);
            // An empty caption makes the cell show its code alone.
            QCOMPARE(pages.at(p).labels, repeated(boxType, 30));
        }
        // Two sheets of 30 tags make 60.
        QCOMPARE(TagSheetRules::printButtonText(2), QStringLiteral("Print 60 tags"));
    }

    void printJobIsForTheDefaultPrinter()
    {
        const PrintingData job = PrintingData::forPrinter(PrinterSettings{"Zebra1", "station-7"}, DataFormat::pdf,
                                                          QByteArray("%PDF-1.4"));
        QCOMPARE(job.dataFormat, DataFormat::pdf);
        QCOMPARE(job.printer, QStringLiteral("Zebra1"));
        QCOMPARE(job.appId, QStringLiteral("station-7"));
        QCOMPARE(job.data, QByteArray("%PDF-1.4"));
    }

    // A grey (bound) cell can be selected to bind it again; it stays grey, the selection holds it.
    void gridSelection()
    {
        const TagsSheet sheet = sheetOf(700001, {"S", "", ""});
        const Tag &bound = sheet.tags.at(0);
        const Tag &free = sheet.tags.at(1);
        QStringList selection{free.tagId};
        QCOMPARE(TagSheetRules::cellState(free, selection), TagSheetRules::CellState::selected);
        QCOMPARE(TagSheetRules::cellState(sheet.tags.at(2), selection), TagSheetRules::CellState::free);
        // Toggling an id that is not selected appends it. The selection keeps the order of the
        // clicks, so the sheet's first tag ends up last here.
        TagSheetRules::toggle(selection, bound.tagId);
        QCOMPARE(selection, (QStringList{free.tagId, bound.tagId}));
        QCOMPARE(TagSheetRules::cellState(bound, selection), TagSheetRules::CellState::bound);
        // A second toggle takes the id out again and leaves the other one selected.
        TagSheetRules::toggle(selection, free.tagId);
        QCOMPARE(selection, QStringList{bound.tagId});
        QCOMPARE(TagSheetRules::cellState(free, selection), TagSheetRules::CellState::free);
    }

    void operatorTexts()
    {
        Tag tag;
        tag.tagId = QStringLiteral("TG70000116");
        tag.boxType = QStringLiteral("M");
        QCOMPARE(TagSheetRules::tagInfoText(tag), QStringLiteral("Tag TG70000116, box type: M"));
        QCOMPARE(TagSheetRules::cellText(tag), QStringLiteral("TG70000116\nM"));
        QCOMPARE(TagSheetRules::tagsAssignedText("M", {"TG1", "TG2"}), QStringLiteral("Successful assign M to tags [TG1, TG2]"));
        QCOMPARE(TagSheetRules::fullSheetAssignedText("L", 700001), QStringLiteral("Successful assign L to full sheet 700001"));
        QCOMPARE(TagSheetRules::assignQuantityText("S", 5), QStringLiteral("Assign Box 'S'\nTo '5' Tag(s)"));
        QCOMPARE(TagSheetRules::assignFullSheetText("S", 700001), QStringLiteral("Assign Box 'S'\nTo Full Sheet '700001'"));
        // A type with a placeholder-like text is shown as it is.
        QCOMPARE(TagSheetRules::tagsAssignedText("%2", {"TG1"}), QStringLiteral("Successful assign %2 to tags [TG1]"));
    }

    void assignTagsRequestRoundTrip()
    {
        const AssignTagsRequest request{"M", {"TG70000119", "TG70000120"}, sheetOf(700001, repeated("", 30))};
        const std::optional<AssignTagsRequest> read = AssignTagsRequest::fromText(request.toText());
        // On an empty result QVERIFY leaves the slot here, before read is dereferenced below.
        QVERIFY(read);
        QCOMPARE(read->boxType, request.boxType);
        QCOMPARE(read->tagsList, request.tagsList);
        // The sheets are compared by their JSON text, which covers what toJson writes; a field it
        // leaves out would go unnoticed.
        QCOMPARE(read->sheet.toJson().dump(), request.sheet.toJson().dump());
    }

    void assignTagsRequestRefusesBrokenText_data()
    {
        QTest::addColumn<QString>("text");
        // A complete sheet goes into the two rows with a wrong value type, so that value is the
        // one reason left to refuse them.
        const QString sheet = QString::fromStdString(sheetOf(7, {""}).toJson().dump());
        QTest::addRow("not JSON") << "{boxType";
        QTest::addRow("an array") << "[]";
        QTest::addRow("no sheet") << R"({"boxType":"M","tagsList":[]})";
        QTest::addRow("ids not texts") << QStringLiteral(R"({"boxType":"M","tagsList":[1],"sheet":%1})").arg(sheet);
        QTest::addRow("type not text") << QStringLiteral(R"({"boxType":1,"tagsList":[],"sheet":%1})").arg(sheet);
        QTest::addRow("sheet without id") << R"({"boxType":"M","tagsList":[],"sheet":{"tags":[]}})";
    }
    void assignTagsRequestRefusesBrokenText()
    {
        QFETCH(QString, text);
        // Broken text must come back as an empty optional; an exception leaving fromText would
        // fail the test as well.
        QVERIFY(!AssignTagsRequest::fromText(text));
    }
};

STATION_TEST_GUILESS_MAIN(TestTagSheetRules)
#include "tst_tag_sheet_rules.moc"
