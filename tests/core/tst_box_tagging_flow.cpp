// The box-tagging requests against the site simulator: what a scanned code stands for, new tag
// sheets bound to a type (or not, after "Skip"), a failed creation, scanned sheet codes, and tags
// bound one by one or as a whole sheet.
#include "await_task.h"
#include "signed_in_site.h"

#include "core/api/varrick/varrick_api.h"
#include "core/box_tagging/box_tagging_flow.h"
#include "core/box_tagging/tag_sheet_rules.h"
#include "core/network/custom_exception.h"
#include "core/station/network_clients.h"
#include "core/station/station.h"
#include "core/base/station_exception.h"
#include "test_main.h"

#include <QTest>

namespace {

// Gives the distinct types in the order they first appear. A sheet bound throughout to one type
// gives a single entry, a mixed sheet gives several, and tags without a type add one empty entry,
// so comparing with a one-entry list also catches a sheet that was bound only in part.
QStringList boxTypesOf(const TagsSheet &sheet)
{
    QStringList types;
    for (const Tag &tag : sheet.tags)
        types << tag.boxType;
    types.removeDuplicates();
    return types;
}

// awaitTask wants a value.
QCoro::Task<bool> finished(QCoro::Task<> task)
{
    // An exception from the task is rethrown here, so true means that it ran to its end.
    co_await task;
    co_return true;
}

} // namespace

// One flow and one signed-in station serve the whole class, while init resets only the simulator
// before a test or data row. Sheets that a failed try leaves with the station would therefore
// carry over to the next test, so a test that causes such a try should also use them up.
class TestBoxTaggingFlow : public QObject
{
    Q_OBJECT

private:
    SignedInSite m_site;
    std::unique_ptr<BoxTaggingFlow> m_flow;

    // Reads the sheet straight from the tag service, past the flow, so a check on it does not rest
    // on what the flow itself answered.
    TagsSheet siteSheet(int id) { return awaitTask(m_site.clients().varrickApi().fetchSheet(id)); }

private Q_SLOTS:
    void initTestCase()
    {
        m_site.start();
        m_flow = std::make_unique<BoxTaggingFlow>(m_site.clients().boxesApi(),
                                                  m_site.clients().varrickApi(), m_site.station.keptTagSheets());
    }

    void init()
    {
        // A failure in init keeps the test function from running, so a site that did not come up
        // is reported with its own reason.
        if (!m_site.problem().isEmpty())
            QFAIL(qPrintable(m_site.problem()));
        // Undoes the sheets, bindings and faults of the test before. The ids 790001 and 790002
        // expected further down depend on this, because numbering has to start afresh for each
        // data row.
        m_site.sim.reset();
        m_site.sim.clearRequests();
    }

    void enabledBoxTypes()
    {
        const QList<Box> boxes = awaitTask(m_flow->fetchEnabledBoxes());
        // The order is compared too. XL is absent because it is disabled, which the tests below
        // rely on.
        QCOMPARE(TagSheetRules::typeNames(boxes), (QStringList{"S", "M", "L", "Small"}));
    }

    void resolveBoxType_data()
    {
        // An empty expected type means that the code stands for no type. The rows cover both
        // readings of a code, as the name of a type and as the number of a sheet.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("type");
        QTest::addRow("box type name") << "S" << "S";
        QTest::addRow("sheet whose first bound tag is S") << "700001" << "S";
        QTest::addRow("sheet of M tags") << "700002" << "M";
        QTest::addRow("unknown sheet") << "799999" << "";
        QTest::addRow("disabled box type") << "XL" << "";
        QTest::addRow("type names are exact") << "s" << "";
        QTest::addRow("a tag code") << "TG70000101" << "";
    }
    void resolveBoxType()
    {
        QFETCH(QString, code);
        QFETCH(QString, type);
        const QList<Box> boxes = awaitTask(m_flow->fetchEnabledBoxes());
        // The boxes fetched just before are what the answer is checked against, so a disabled type
        // cannot be resolved even when the code spells its name exactly.
        QCOMPARE(awaitTask(m_flow->resolveBoxType(code, boxes)), type);
    }

    // A sheet bound to a type only the tag service knows is no type of the station's.
    void sheetOfAnUnofferedTypeResolvesToNothing()
    {
        // Binding does not check the type against the enabled boxes. Sheet 700002 resolves to M
        // while untouched, so the empty answer below comes from this new binding.
        awaitTask(finished(m_flow->assignFullSheet(QStringLiteral("XL"), 700002)));
        const QList<Box> boxes = awaitTask(m_flow->fetchEnabledBoxes());
        QCOMPARE(awaitTask(m_flow->resolveBoxType(QStringLiteral("700002"), boxes)), QString());
    }

    void createSheets_data()
    {
        QTest::addColumn<QString>("boxType");
        // Number of binding requests expected for two sheets: one per sheet when a type is given,
        // none when it is empty.
        QTest::addColumn<int>("assignments");
        QTest::addRow("bound to S") << "S" << 2;
        QTest::addRow("skipped") << "" << 0;
    }
    void createSheets()
    {
        QFETCH(QString, boxType);
        QFETCH(int, assignments);
        const OperationOutcome<QList<TagsSheet>> made = awaitTask(m_flow->createSheets(boxType, 2));
        // The outcome is checked before its record is used, and its text tells why a creation
        // failed.
        QVERIFY2(made.isDone(), qPrintable(made.text()));
        const QList<TagsSheet> &sheets = made.record;
        QCOMPARE(sheets.size(), 2);
        QVERIFY(sheets.at(0).id != sheets.at(1).id);
        QCOMPARE(m_site.sim.serviceRequests(QStringLiteral("POST")).filter(QStringLiteral("/CreateSheet")).size(), 2);
        QCOMPARE(m_site.sim.serviceRequests(QStringLiteral("POST")).filter(QStringLiteral("/assignBoxType/")).size(), assignments);
        for (const TagsSheet &sheet : sheets) {
            QCOMPARE(sheet.tags.size(), 30);
            // What the page got is what the service holds.
            QCOMPARE(boxTypesOf(sheet), QStringList{boxType});
            // In the skipped row the expected list holds one empty string, which is what
            // boxTypesOf gives for 30 tags without a type.
            QCOMPARE(boxTypesOf(siteSheet(sheet.id)), QStringList{boxType});
        }
    }

    // The service's error does not escape as an exception: the outcome carries it. As no sheet was
    // made, the kind is Failed and not PartlyDone.
    void failedCreationIsReported()
    {
        // The fault stays in place until the next init resets the simulator.
        m_site.sim.request("POST", QStringLiteral("/_sim/faults"),
                           {{"path", "/varrick/api/v1/LV/CreateSheet"}, {"status", 500}});
        const OperationOutcome<QByteArray> outcome = awaitTask(m_flow->createTagSheetsDocument(QStringLiteral("S"), 2));
        QCOMPARE(outcome.kind, OperationOutcome<QByteArray>::Kind::Failed);
        QVERIFY(isFailureOf<CustomException>(outcome.failure));
        QVERIFY2(outcome.text().contains(QStringLiteral("Cannot create sheet")), qPrintable(outcome.text()));
    }

    void sheetsOfAFailedTryAreTheOnesPrintedNext_data()
    {
        // A path that ends in a slash fails the call for either sheet. The last row names the
        // second sheet that a freshly reset site makes, so the first one gets through.
        QTest::addColumn<QString>("failingPath");
        QTest::addRow("binding to the type fails") << "/varrick/api/v1/LV/assignBoxType/";
        QTest::addRow("reading the bound sheet fails") << "/varrick/api/v1/LV/PressSheet/";
        // The first sheet is bound and read, ready to print; only the second one fails.
        QTest::addRow("reading one of the two sheets fails") << "/varrick/api/v1/LV/PressSheet/790002";
    }
    void sheetsOfAFailedTryAreTheOnesPrintedNext()
    {
        QFETCH(QString, failingPath);
        // Counts the sheets in the simulator's own state, which shows whether a retry made new
        // ones whatever the flow reports.
        const auto siteSheets = [this] { return m_site.sim.request("GET", QStringLiteral("/_sim/state"))["side"]["tagSheets"].size(); };
        const std::size_t before = siteSheets();
        m_site.sim.request("POST", QStringLiteral("/_sim/faults"), {{"path", failingPath.toStdString()}, {"status", 500}});
        const OperationOutcome<QList<TagsSheet>> partly = awaitTask(m_flow->createSheets(QStringLiteral("S"), 2));
        // Both sheets exist by now, so the text says 2 of 2 even though binding or reading them
        // failed.
        QCOMPARE(partly.kind, OperationOutcome<QList<TagsSheet>>::Kind::PartlyDone);
        QVERIFY2(partly.text().startsWith(QStringLiteral("2 of 2 tag sheets made, kept for the next try: ")),
                 qPrintable(partly.text()));
        QCOMPARE(siteSheets(), before + 2);

        // The fault has to go before the retry, and the request list is emptied so that the check
        // for CreateSheet sees the second try alone.
        m_site.sim.request("DELETE", QStringLiteral("/_sim/faults"));
        m_site.sim.clearRequests();
        // The next try may start from another page, with a flow of its own: the sheets are the
        // session's.
        BoxTaggingFlow nextPage(m_site.clients().boxesApi(), m_site.clients().varrickApi(),
                                m_site.station.keptTagSheets());
        const OperationOutcome<QList<TagsSheet>> again = awaitTask(nextPage.createSheets(QStringLiteral("S"), 2));
        QVERIFY2(again.isDone(), qPrintable(again.text()));
        const QList<TagsSheet> &sheets = again.record;
        QCOMPARE(sheets.size(), 2);
        QCOMPARE(sheets.at(0).id, 790001);
        QCOMPARE(sheets.at(1).id, 790002);
        QCOMPARE(siteSheets(), before + 2);
        QCOMPARE(m_site.sim.serviceRequests(QStringLiteral("POST")).filter(QStringLiteral("/CreateSheet")), QStringList());
        // The retry also finishes the binding that the first try may have left undone.
        for (const TagsSheet &sheet : sheets)
            QCOMPARE(boxTypesOf(siteSheet(sheet.id)), QStringList{"S"});
    }

    void scannedSheet()
    {
        QCOMPARE(awaitTask(m_flow->fetchScannedSheet(QStringLiteral("700001"))).tags.size(), 30);
        // A code that is no number is refused with a StationException, whereas an unknown number
        // comes back as the service's CustomException. The failure must be checked before it is
        // dereferenced, and otherwise explains what happened instead.
        const auto notASheet = expectFailure<StationException>(m_flow->fetchScannedSheet(QStringLiteral("TG70000101")));
        QVERIFY2(notASheet.failure, qPrintable(notASheet.otherwise));
        QCOMPARE(notASheet.failure->text(), QStringLiteral("TG70000101 is not a tag sheet code"));
        const auto unknown = expectFailure<CustomException>(m_flow->fetchScannedSheet(QStringLiteral("799999")));
        QVERIFY2(unknown.failure, qPrintable(unknown.otherwise));
        QVERIFY2(unknown.failure->text().contains(QStringLiteral("Cannot fetch sheet 799999")), qPrintable(unknown.failure->text()));
    }

    void assignTagsAnswersTheSheetAsItIsNow()
    {
        const TagsSheet before = siteSheet(700001);
        const QStringList ids = TagSheetRules::firstFreeTagIds(before, 5);
        const TagsSheet after = awaitTask(m_flow->assignTags(ids, QStringLiteral("M"), 700001));
        // The sheet starts with 12 free tags; binding 5 of them to M leaves 7.
        QCOMPARE(TagSheetRules::freeTags(after).size(), 7);
        for (const Tag &tag : after.tags)
            if (ids.contains(tag.tagId))
                QCOMPARE(tag.boxType, QStringLiteral("M"));
    }

    void assignFullSheet()
    {
        awaitTask(finished(m_flow->assignFullSheet(QStringLiteral("L"), 700001)));
        QCOMPARE(boxTypesOf(siteSheet(700001)), QStringList{"L"});
        // One request binds the whole sheet, including the tags that were already bound to S,
        // instead of one request for each of its 30 tags.
        QVERIFY(m_site.sim.serviceRequests(QStringLiteral("POST")).filter(QStringLiteral("/assignBoxType/")).size() == 1);
    }
};

STATION_TEST_GUILESS_MAIN(TestBoxTaggingFlow)
#include "tst_box_tagging_flow.moc"
