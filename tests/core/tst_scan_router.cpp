// The one path of a scan without any page: recorded once, offered to whoever is in front, routed
// when nobody takes it, and settled once with the answer that was chosen, so the feedback follows
// that answer and nothing else.
#include "core/settings/deployment_config.h"
#include "core/station/scan_feedback.h"
#include "core/station/scan_journal.h"
#include "core/station/station.h"
#include "core/workflow/scan_router.h"
#include "test_main.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

Q_DECLARE_METATYPE(ScanAnswer::Kind)

namespace {

/// A page in front that answers as the test says and remembers what it was offered.
class FakeTaker : public ScanTaker
{
public:
    std::function<ScanAnswer(const ScanTicket &)> answer = [](const ScanTicket &) { return ScanAnswer::notMine(); };
    QList<ScanTicket> offered;

    ScanAnswer takeScan(const ScanTicket &scan) override
    {
        offered << scan;
        return answer(scan);
    }
};

} // namespace

class TestScanRouter : public QObject
{
    Q_OBJECT

private:
    using Source = ScanJournalEntry::Source;
    using Outcome = ScanJournalEntry::Outcome;

    struct Rig {
        Station station{DeploymentConfig{}};
        ScanRouter router{station};
        ScanFeedback &feedback = station.scanFeedback();
        FakeTaker front;
        QSignalSpy routed{&router, &ScanRouter::routeRequested};
        QSignalSpy settled{&station.scanJournal(), &ScanJournal::settled};
        QSignalSpy good{&feedback, &ScanFeedback::good};
        QSignalSpy bad{&feedback, &ScanFeedback::bad};

        Rig() { router.setFront([this] { return &front; }); }
        const ScanJournalEntry &newest() { return station.scanJournal().entries().first(); }
    };

private Q_SLOTS:
    void theFrontPagesAnswerSettlesTheScan_data()
    {
        QTest::addColumn<ScanAnswer::Kind>("answer");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("routed");
        QTest::addColumn<int>("good");
        QTest::addColumn<int>("bad");
        QTest::addRow("accepted: good at once") << ScanAnswer::Kind::Accepted << int(Outcome::Taken) << false << 1 << 0;
        QTest::addRow("refused: bad at once") << ScanAnswer::Kind::Refused << int(Outcome::Refused) << false << 0 << 1;
        QTest::addRow("not mine: routed, waits for the lookup") << ScanAnswer::Kind::NotMine << int(Outcome::Pending) << true << 0 << 0;
        QTest::addRow("handed on: waits for the page that asked") << ScanAnswer::Kind::HandedOn << int(Outcome::Pending) << false << 0 << 0;
    }
    void theFrontPagesAnswerSettlesTheScan()
    {
        QFETCH(ScanAnswer::Kind, answer);
        QFETCH(int, outcome);
        QFETCH(bool, routed);
        QFETCH(int, good);
        QFETCH(int, bad);
        Rig rig;
        rig.front.answer = [answer](const ScanTicket &) { return ScanAnswer{answer, QStringLiteral("what the page said")}; };
        const int id = rig.router.scan(QStringLiteral("P7"), Source::Scanner);
        QCOMPARE(rig.front.offered.size(), 1);
        QCOMPARE(rig.front.offered.first().id, id);
        QCOMPARE(rig.front.offered.first().code, QStringLiteral("P7"));
        QCOMPARE(rig.station.scanJournal().entries().size(), 1);
        QCOMPARE(int(rig.newest().outcome), outcome);
        QCOMPARE(rig.routed.size(), routed ? 1 : 0);
        QCOMPARE(rig.good.size(), good);
        QCOMPARE(rig.bad.size(), bad);
        if (outcome != int(Outcome::Pending))
            QCOMPARE(rig.newest().text, QStringLiteral("what the page said"));
    }

    void aRoutedScanIsTheScanAndRoutePagesOnlyWhileItIsRouted()
    {
        Rig rig;
        ScanTicket taken;
        connect(&rig.router, &ScanRouter::routeRequested, this, [&](const ScanTicket &scan) {
            // The page opened for it takes it up under the same number, once.
            taken = rig.router.routed(scan.code);
        });
        const int id = rig.router.scan(QStringLiteral("SG30001"), Source::Camera);
        QCOMPARE(taken.id, id);
        QVERIFY(taken.fromCamera());
        // The same code handed over outside a routing (a route opened with it) is a scan of its own.
        const ScanTicket later = rig.router.routed(QStringLiteral("SG30001"));
        QVERIFY(later.id != id);
        QCOMPARE(later.source, Source::Scanner);
        QCOMPARE(rig.station.scanJournal().entries().size(), 2);

        // What the lookup found settles it once; a choice among candidates only corrects its line.
        rig.router.settle(id, Outcome::Opened, QStringLiteral("Choose entity"));
        rig.router.settle(id, Outcome::Opened, QStringLiteral("ID - 12345"));
        QCOMPARE(rig.settled.size(), 1);
        QCOMPARE(rig.good.size(), 1);
        QCOMPARE(rig.station.scanJournal().entry(id)->text, QStringLiteral("ID - 12345"));
    }

    void aHandedOnScanIsSettledByThePageThatAsked()
    {
        Rig rig;
        rig.front.answer = [](const ScanTicket &) { return ScanAnswer::handedOn(); };
        const int wrong = rig.router.scan(QStringLiteral("P7-1"), Source::Scanner);
        const int right = rig.router.scan(QStringLiteral("P7"), Source::Typed);
        QCOMPARE(rig.settled.size(), 0);
        rig.router.answer(wrong, ScanAnswer::refused(QStringLiteral("Not a box of ship group SG30002")));
        rig.router.answer(right, ScanAnswer::accepted(QStringLiteral("Box 'P7' scanned, 2 of 3")));
        // An answer that is no outcome means nobody used the code.
        const int unused = rig.router.scan(QStringLiteral("Q9"), Source::Scanner);
        rig.router.answer(unused, ScanAnswer::notMine());
        QCOMPARE(rig.settled.size(), 3);
        QCOMPARE(rig.bad.size(), 2);
        QCOMPARE(rig.good.size(), 1);
        QCOMPARE(rig.station.scanJournal().entry(wrong)->outcome, Outcome::Refused);
        QCOMPARE(rig.station.scanJournal().entry(right)->outcomeLine(), QStringLiteral("Box 'P7' scanned, 2 of 3"));
        QCOMPARE(rig.station.scanJournal().entry(unused)->outcome, Outcome::Refused);
        // A second answer for a settled scan sounds no second time.
        rig.router.answer(right, ScanAnswer::refused(QStringLiteral("late")));
        QCOMPARE(rig.settled.size(), 3);
        QCOMPARE(rig.bad.size(), 2);
    }

    void anEmptyCodeOrNobodyInFront()
    {
        Rig rig;
        QCOMPARE(rig.router.scan(QString(), Source::Scanner), 0);
        QVERIFY(rig.station.scanJournal().entries().isEmpty());
        QVERIFY(rig.front.offered.isEmpty());
        // With no page that takes scans in front, every scan is looked up.
        rig.router.setFront([] { return nullptr; });
        rig.router.scan(QStringLiteral("A12"), Source::Journal);
        QCOMPARE(rig.routed.size(), 1);
        QCOMPARE(rig.newest().source, Source::Journal);
    }
};

STATION_TEST_GUILESS_MAIN(TestScanRouter)
#include "tst_scan_router.moc"
