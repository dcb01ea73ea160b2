// The scan journal without any page: newest first, the last 200 kept, each scan settled once; the
// feedback each outcome gives; the deployment's optional scan tone settings.
#include "core/settings/deployment_config.h"
#include "core/printing/print_journal.h"
#include "core/station/scan_feedback.h"
#include "core/station/scan_journal.h"
#include "core/station/station.h"
#include "test_main.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

// QVariant can hold an Outcome once it is a known metatype; the "outcome" column of
// feedbackPerOutcome_data and its QFETCH both go through QVariant.
Q_DECLARE_METATYPE(ScanJournalEntry::Outcome)

class TestScanJournal : public QObject
{
    Q_OBJECT

private:
    using Source = ScanJournalEntry::Source;
    using Outcome = ScanJournalEntry::Outcome;

    // Reduces a journal to its codes in the order of entries(), newest first, so one comparison
    // checks both which scans are kept and how they are ordered.
    static QStringList codes(const ScanJournal &journal)
    {
        QStringList list;
        for (const ScanJournalEntry &entry : journal.entries())
            list << entry.code;
        return list;
    }

private Q_SLOTS:
    // Records C1 to C205. With 200 entries kept, C1 to C5 fall out, so C205 stands first and C6
    // last (205 - 6 + 1 = 200).
    void newestFirstAndOnlyTheLastTwoHundred()
    {
        ScanJournal journal;
        QSignalSpy added(&journal, &ScanJournal::entryAdded);
        // The number of the oldest scan is kept so that it can still be asked for after its entry
        // has been pushed out.
        const int first = journal.record(QStringLiteral("C1"), Source::Scanner);
        // Odd numbers come from the camera and even ones are typed, so the newest, C205, must read
        // Camera below.
        for (int i = 2; i <= 205; ++i)
            journal.record(QStringLiteral("C%1").arg(i), i % 2 ? Source::Camera : Source::Typed);
        // The signal comes once for each record() call, also for those that push an old entry out:
        // 205 signals for 200 entries.
        QCOMPARE(added.size(), 205);
        QCOMPARE(journal.entries().size(), ScanJournal::kMaxEntries);
        QCOMPARE(journal.entries().first().code, QStringLiteral("C205"));
        QCOMPARE(journal.entries().last().code, QStringLiteral("C6"));
        QCOMPARE(journal.entries().first().source, Source::Camera);
        QVERIFY(journal.entries().first().time.isValid());
        QCOMPARE(journal.entries().first().outcome, Outcome::Pending);
        // A scan no longer kept is gone for good: settling it changes nothing.
        QVERIFY(!journal.entry(first));
        // Created after the recording, so it counts only what settle() does with the dropped
        // number.
        QSignalSpy changed(&journal, &ScanJournal::changed);
        journal.settle(first, Outcome::Opened, QStringLiteral("Bin: A12"));
        QCOMPARE(changed.size(), 0);
        QCOMPARE(codes(journal).count(QStringLiteral("C1")), 0);
    }

    void eachScanSettlesOnceAndMayBeCorrected()
    {
        ScanJournal journal;
        QSignalSpy settled(&journal, &ScanJournal::settled);
        QSignalSpy changed(&journal, &ScanJournal::entryChanged);
        const int id = journal.record(QStringLiteral("12345"), Source::Scanner);
        // Pending is no outcome: settling with it leaves the scan open, so the first real outcome
        // below still counts as the settling one.
        journal.settle(id, Outcome::Pending, QString());
        QCOMPARE(settled.size(), 0);
        journal.settle(id, Outcome::Opened, QStringLiteral("Choose entity"));
        QCOMPARE(settled.size(), 1);
        // The operator's choice names the page the scan led to; the scan was already told.
        journal.settle(id, Outcome::Opened, QStringLiteral("ID - 12345"));
        // The same outcome and text again is no change. Of the four settle() calls two change the
        // entry, the first Opened and the corrected text, and just one emits settled.
        journal.settle(id, Outcome::Opened, QStringLiteral("ID - 12345"));
        QCOMPARE(settled.size(), 1);
        QCOMPARE(changed.size(), 2);
        // entry() returns null for a number no longer kept; the single scan here is certain to be
        // there, so it can be dereferenced directly.
        QCOMPARE(journal.entry(id)->text, QStringLiteral("ID - 12345"));
    }

    // Fills both journals with one row before any sign-in, one for ann and one for bob, then
    // forgets ann. Two rows must remain in each: bob's and the one that belongs to nobody.
    void aSignedOutOperatorsRowsLeaveBothJournals()
    {
        ScanJournal scans;
        PrintJournal prints;
        scans.record(QStringLiteral("before"), Source::Scanner);
        prints.add(QStringLiteral("Zebra1"), QStringLiteral("Label"));
        for (const char *email : {"ann@quillon.test", "bob@quillon.test"}) {
            // The operator is set before the row is recorded because a row belongs to whoever is
            // signed in at that moment. Setting bob later leaves ann's row hers, which is what
            // lets forgetOperator() find it.
            scans.setOperator(QString::fromLatin1(email));
            prints.setOperator(QString::fromLatin1(email));
            scans.record(QStringLiteral("scan of ") + QString::fromLatin1(email), Source::Camera);
            prints.add(QStringLiteral("Zebra1"), QStringLiteral("label of ") + QString::fromLatin1(email));
        }
        // Both spies start after the journals are filled, so the counts below cover the forgetting
        // alone.
        QSignalSpy scansChanged(&scans, &ScanJournal::changed);
        QSignalSpy printsChanged(&prints, &PrintJournal::changed);
        scans.forgetOperator(QStringLiteral("ann@quillon.test"));
        prints.forgetOperator(QStringLiteral("ann@quillon.test"));
        QCOMPARE(codes(scans), (QStringList{QStringLiteral("scan of bob@quillon.test"), QStringLiteral("before")}));
        QCOMPARE(prints.entries().size(), 2);
        QCOMPARE(prints.entries().first().what, QStringLiteral("label of bob@quillon.test"));
        // Newest first makes the last row the oldest, the label printed before any operator was
        // set; its email is empty.
        QCOMPARE(prints.entries().last().operatorEmail, QString());
        QCOMPARE(scansChanged.size(), 1);
        QCOMPARE(printsChanged.size(), 1);
        // Nobody's rows (read while no one was signed in) are no operator's to take away.
        scans.forgetOperator(QString());
        prints.forgetOperator(QString());
        QCOMPARE(scans.entries().size(), 2);
        QCOMPARE(prints.entries().size(), 2);
        // Still the one signal from forgetting ann: a call that removes nothing announces nothing.
        QCOMPARE(scansChanged.size(), 1);
    }

    // The line shown for an entry is its own text once it has an outcome, good or bad alike. Until
    // then it is a placeholder.
    void outcomeLines()
    {
        ScanJournalEntry entry;
        // A fresh entry has no result yet and shows the single character U+2026, not three full
        // stops.
        QCOMPARE(entry.outcomeLine(), QStringLiteral("\u2026"));
        entry.outcome = Outcome::Taken;
        entry.text = QStringLiteral("Box 'P7' scanned, 2 of 3");
        QCOMPARE(entry.outcomeLine(), QStringLiteral("Box 'P7' scanned, 2 of 3"));
        entry.outcome = Outcome::NotFound;
        entry.text = QStringLiteral("Cannot find 'X'");
        QCOMPARE(entry.outcomeLine(), QStringLiteral("Cannot find 'X'"));
        QCOMPARE(ScanJournalEntry::sourceText(Source::Scanner), QStringLiteral("scanner"));
        QCOMPARE(ScanJournalEntry::sourceText(Source::Camera), QStringLiteral("camera"));
        QCOMPARE(ScanJournalEntry::sourceText(Source::Typed), QStringLiteral("typed"));
        QCOMPARE(ScanJournalEntry::sourceText(Source::Journal), QStringLiteral("again"));
    }

    // The columns good and bad are the number of signals expected. Each row expects one signal in
    // all, since a settled scan is told either as good or as bad.
    void feedbackPerOutcome_data()
    {
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<int>("good");
        QTest::addColumn<int>("bad");
        QTest::addRow("opened a page") << Outcome::Opened << 1 << 0;
        QTest::addRow("did its work") << Outcome::Done << 1 << 0;
        QTest::addRow("not found") << Outcome::NotFound << 0 << 1;
        QTest::addRow("failed") << Outcome::Failed << 0 << 1;
        QTest::addRow("taken by its page") << Outcome::Taken << 1 << 0;
        QTest::addRow("refused by its page") << Outcome::Refused << 0 << 1;
    }
    void feedbackPerOutcome()
    {
        QFETCH(Outcome, outcome);
        QFETCH(int, good);
        QFETCH(int, bad);
        ScanJournal journal;
        // The feedback follows the journal it is given, so it has to exist, with its spies
        // attached, before the scan is settled. Declared after the journal, it is also destroyed
        // before it.
        ScanFeedback feedback(journal);
        QSignalSpy goodSpy(&feedback, &ScanFeedback::good);
        QSignalSpy badSpy(&feedback, &ScanFeedback::bad);
        const int id = journal.record(QStringLiteral("X1"), Source::Scanner);
        journal.settle(id, outcome, QStringLiteral("what came of it"));
        // A correction of the same scan is told no second time.
        journal.settle(id, outcome, QStringLiteral("corrected"));
        QCOMPARE(goodSpy.size(), good);
        QCOMPARE(badSpy.size(), bad);
        // The signal's first argument is the entry itself. On rows that expect a bad outcome
        // goodSpy is empty and first() would have nothing to return, hence the condition.
        if (good)
            QCOMPARE(goodSpy.first().first().value<ScanJournalEntry>().code, QStringLiteral("X1"));
    }

    // The column "tones" is the raw JSON value of the key "scanTones"; an empty array means the
    // key is left out. Missing parts fall back to enabled and volume 60. On rows with an error the
    // enabled and volume columns are not compared.
    void scanTonesFromTheDeployment_data()
    {
        QTest::addColumn<QByteArray>("tones");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("volume");
        QTest::addColumn<QString>("error");
        QTest::addRow("left out") << QByteArray() << true << 60 << "";
        // A JSON null counts as left out, while any other value that is not an object is an error,
        // as the last row shows.
        QTest::addRow("null") << QByteArray("null") << true << 60 << "";
        QTest::addRow("off") << QByteArray(R"({"enabled": false})") << false << 60 << "";
        QTest::addRow("quiet") << QByteArray(R"({"enabled": true, "volume": 20})") << true << 20 << "";
        // Volume 0 is a valid setting and must not be mistaken for a missing one, which would give
        // 60.
        QTest::addRow("silent") << QByteArray(R"({"volume": 0})") << true << 0 << "";
        QTest::addRow("too loud") << QByteArray(R"({"volume": 101})") << true << 60 << "scanTones.volume";
        QTest::addRow("volume as text") << QByteArray(R"({"volume": "50"})") << true << 60 << "scanTones.volume";
        QTest::addRow("switch as text") << QByteArray(R"({"enabled": "no"})") << true << 60 << "scanTones.enabled";
        QTest::addRow("not an object") << QByteArray("true") << true << 60 << "scanTones";
    }
    void scanTonesFromTheDeployment()
    {
        QFETCH(QByteArray, tones);
        QFETCH(bool, enabled);
        QFETCH(int, volume);
        QFETCH(QString, error);
        QFile example(QStringLiteral(STATION_SOURCE_DIR "/config/deployment.example.json"));
        QVERIFY(example.open(QIODevice::ReadOnly));
        auto json = nlohmann::ordered_json::parse(example.readAll().toStdString());
        // Whatever the example file says about the tones is removed first, so the row alone
        // decides; erasing an absent key does nothing.
        json.erase("scanTones");
        if (!tones.isEmpty())
            json["scanTones"] = nlohmann::ordered_json::parse(tones.toStdString());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("deployment.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(json.dump()));
        // Closing writes out the buffered content, which loadFile() needs when it opens the same
        // path on its own.
        file.close();

        const DeploymentConfig config = DeploymentConfig::loadFile(path);
        if (!error.isEmpty()) {
            // The quotes are part of the search: "scanTones" in quotes does not match a message
            // about "scanTones.volume", so each row pins down the exact key.
            QVERIFY2(config.error.contains(QLatin1Char('"') + error + QLatin1Char('"')), qPrintable(config.error));
            return;
        }
        QVERIFY2(config.isLoaded(), qPrintable(config.error));
        // The station starts with the deployment's values in its settings.
        Station station(config);
        QCOMPARE(station.preferences().scanTones().enabled, enabled);
        QCOMPARE(station.preferences().scanTones().volume, volume);
    }
};

// A class with Q_OBJECT defined in a .cpp file needs its generated moc code included at the end;
// without that include its meta-object is missing and the test does not link.
STATION_TEST_GUILESS_MAIN(TestScanJournal)
#include "tst_scan_journal.moc"
