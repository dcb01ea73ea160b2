// Eight stations of one shop floor on one broker and one site: each signs in alone, prints its own
// phone jobs, and listens again once the broker is back. The test stops the broker for a while:
// tests that use it at the same time lose their messages meanwhile.
#include "cups_peer.h"
#include "e2e_site.h"
#include "site_sim.h"
#include "test_broker.h"

#include "app/quillon_station_app.h"
#include "core/messaging/amqp_client.h"
#include "core/platform/platform.h"
#include "core/printing/print_journal.h"
#include "core/settings/deployment_config.h"
#include "core/station/station.h"
#include "core/station/station_upkeep.h"
#include "ui/shell/app_style.h"
#include "ui/shell/navigator.h"
#include "test_main.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kStations = 8;
// Passes every 3 s instead of 10: "within two upkeep ticks" then costs seconds, not half a minute.
constexpr int kTickMs = 3000;
// Serves twice: as the length of the outage and as the limit for each station to notice it. At
// 3000 ms a tick it spans five upkeep passes.
constexpr int kOutageMs = 15000;

/// A station computer of its own: its own home (where the store's programs land) and temporary folder.
class DeskPlatform : public Platform
{
public:
    explicit DeskPlatform(QString home) : m_home(std::move(home)) {}
    // HOME alone is replaced; other variables still come from the machine, so they are the same
    // for all eight stations.
    QString environmentVariable(const QString &name) const override
    {
        return name == QLatin1String("HOME") ? m_home : Platform::environmentVariable(name);
    }
    // Names the folder without creating it: initTestCase makes it before the station gets this
    // platform.
    QString tempPath() const override { return m_home + QStringLiteral("/tmp"); }

private:
    QString m_home;
};

// The order of the members matters. They are destroyed from the last to the first, so the app goes
// before the station it was built on, and the station before the home folder its platform points
// to.
struct Desk {
    QTemporaryDir home;
    std::unique_ptr<Station> station;
    std::unique_ptr<QuillonStationApp> app;
    QString email;

    StationUpkeep &upkeep() const { return app->upkeep(); }
    QString appId() const { return station->appSettings().appId; }
    QStringList routes() const { return app->navigator()->routeNames(); }
};

// figure(7, "signed in alone") gives "7/8 signed in alone". The three values are filled in by one
// arg call, so a percent sign in the text is not taken for a placeholder.
QString figure(int count, const char *what)
{
    return QStringLiteral("%1/%2 %3").arg(QString::number(count), QString::number(kStations), QLatin1String(what));
}

} // namespace

// The tests run in the order they are declared and share the same eight stations. The first one
// signs them in, and later ones build on that, so a later test run by itself stops at its
// allSignedIn check or works with stations nobody has signed in to.
class TestManyStations : public QObject
{
    Q_OBJECT

private:
    SiteSim m_sim;
    // Empty once the setup has succeeded. Otherwise it holds the first problem met, and init()
    // fails each test with it, so no test body runs on a half-built shop floor.
    QString m_problem;
    // Index i is station i + 1 throughout: packer1 and "station 1" on the labels belong to index
    // 0. The pointers keep each Desk at its address while the vector grows.
    std::vector<std::unique_ptr<Desk>> m_desks;

    // All eight jobs name the same printer queue, so appId is what directs a job to its station.
    // The label travels as base64 and has to come out byte for byte as labelFor made it.
    nlohmann::ordered_json printJob(const Desk &desk, const QByteArray &label) const
    {
        return {{"appId", desk.appId().toStdString()},
                {"printer", E2eSite::printerQueue.toStdString()},
                {"dataFormat", "zpl"},
                {"data", label.toBase64().toStdString()}};
    }

    // Status 200 says that the simulator took the job, not that it printed; the callers wait for
    // the print themselves. A failed QCOMPARE leaves this helper only, and the calling test goes
    // on, already marked as failed.
    void sendPrintJob(const Desk &desk, const QByteArray &label)
    {
        int status = 0;
        m_sim.request("POST", QStringLiteral("/_sim/printing"), {{"location", "LV"}, {"printingData", printJob(desk, label)}},
                      &status);
        QCOMPARE(status, 200);
    }

    // labelFor(3, "Job") gives "^XA^FO40,40^FDJob for station 3^FS^XZ". No two stations share a
    // label, so the printed bytes alone tell whose job it was.
    static QByteArray labelFor(int station, const char *what)
    {
        return QStringLiteral("^XA^FO40,40^FD%1 for station %2^FS^XZ").arg(QLatin1String(what), QString::number(station)).toLatin1();
    }

    // Guards the tests that read wexleyToken() without checking that it holds a value.
    bool allSignedIn() const
    {
        return std::all_of(m_desks.begin(), m_desks.end(), [](const auto &desk) { return desk->upkeep().wexleyToken().has_value(); });
    }

private Q_SLOTS:
    void initTestCase()
    {
        qApp->setStyleSheet(appStyleSheet());
        m_problem = TestBroker::unavailableReason();
        if (m_problem.isEmpty())
            m_problem = CupsPeer::unavailableReason();
        if (m_problem.isEmpty())
            m_problem = m_sim.start(SiteSim::brokerArguments(TestBroker::rabbitSettings(E2eSite::exchange), QStringLiteral("/")));
        if (m_problem.isEmpty())
            m_problem = E2eSite::addPrinterQueue(m_sim);
        if (!m_problem.isEmpty())
            return;
        const DeploymentConfig config = m_sim.deploymentConfig();
        // Taken once, so that all ids count back from the same moment: i = 0 gives yesterday, i =
        // 7 eight days ago.
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < kStations; ++i) {
            auto desk = std::make_unique<Desk>();
            // Must exist before the station is created, as tempPath() names this folder.
            QDir(desk->home.path()).mkpath(QStringLiteral("tmp"));
            desk->station = std::make_unique<Station>(config, std::make_unique<DeskPlatform>(desk->home.path()));
            desk->station->startIdentity();
            // Ids from days that are gone: no station started today on this broker can have one.
            desk->station->appSettings().appId = makeAppId(now.addDays(-1 - i));
            desk->station->appSettings().version = QStringLiteral("1.4.2");
            desk->email = QStringLiteral("packer%1@quillon.test").arg(i + 1);
            desk->app = std::make_unique<QuillonStationApp>(*desk->station, QStringLiteral("Station %1").arg(i + 1));
            desk->upkeep().setTickInterval(kTickMs);
            // The store's utilities are installed once, never started: eight remote-support tools
            // on one test machine would only add load.
            desk->upkeep().setAnyDeskAutoRestart(false);
            desk->app->resize(1280, 800);
            desk->app->show();
            m_desks.push_back(std::move(desk));
        }
        // All stations are already running when the first wait begins, so they start up side by
        // side. The 60 s apply to each wait in turn, not to the whole group.
        for (const auto &desk : m_desks) {
            if (!QTest::qWaitFor([&] { return !desk->upkeep().appCode().isEmpty() && desk->upkeep().isListening(); },
                                 60000)) {
                m_problem = QStringLiteral("station %1 never showed its code and listened").arg(desk->appId());
                return;
            }
        }
    }

    void cleanupTestCase()
    {
        // Also runs after a failed setup, when the list may be empty. Each app goes first, then
        // its station's connection is closed while the station still exists.
        for (const auto &desk : m_desks) {
            desk->app.reset();
            desk->station->amqpClient().shutdown();
        }
        m_desks.clear();
        E2eSite::removePrinterQueue();
    }

    void init()
    {
        if (!m_problem.isEmpty())
            QFAIL(qPrintable(m_problem));
    }

    void approvalsInAnyOrderSignInEachStationAlone()
    {
        // Holds station indexes. The shuffle differs from run to run, so the order is printed,
        // counted from 1, to make a failure readable.
        std::vector<int> order(kStations);
        for (int i = 0; i < kStations; ++i)
            order[i] = i;
        std::shuffle(order.begin(), order.end(), *QRandomGenerator::global());
        QStringList orderText;
        for (int i : order)
            orderText << QString::number(i + 1);
        qInfo("approval order: %s", qPrintable(orderText.join(QLatin1Char(' '))));

        // Created before the first approval, so that a sign-in at the wrong moment is counted too.
        // They follow the order of m_desks, not the approval order.
        std::vector<std::unique_ptr<QSignalSpy>> signIns;
        for (const auto &desk : m_desks)
            signIns.push_back(std::make_unique<QSignalSpy>(&desk->upkeep(), &StationUpkeep::signedIn));
        int alone = 0;
        for (int i : order) {
            Desk &desk = *m_desks[i];
            // Taken afresh for each approval: stations approved earlier should stay on the apps
            // page, those still to come on the login page.
            std::vector<QStringList> before;
            for (const auto &other : m_desks)
                before.push_back(other->routes());
            int status = 0;
            m_sim.request("POST", QStringLiteral("/_sim/approve"),
                          {{"appCode", desk.upkeep().appCode().toStdString()}, {"email", desk.email.toStdString()}},
                          &status);
            QCOMPARE(status, 200);
            QTRY_COMPARE_WITH_TIMEOUT(desk.app->navigator()->currentRoute(), QStringLiteral("appsPage"), 20000);
            bool othersStayed = true;
            // The approved station itself is left out of the comparison. One changed route list
            // among the other seven makes the flag false, and later matches cannot set it back.
            for (int j = 0; j < kStations; ++j)
                othersStayed &= j == i || m_desks[j]->routes() == before[j];
            // Counted instead of checked at once, so the figure is printed before the test fails:
            // one approval that moved a neighbour gives 7/8.
            alone += othersStayed && desk.upkeep().wexleyToken()->payload.email == desk.email ? 1 : 0;
        }
        // Every approval has reached every station by now; none signed in twice or as another.
        for (int i = 0; i < kStations; ++i) {
            QCOMPARE(signIns[i]->size(), 1);
            QCOMPARE(m_desks[i]->upkeep().wexleyToken()->payload.email, m_desks[i]->email);
            QCOMPARE(m_desks[i]->routes(), (QStringList{QStringLiteral("loginPage"), QStringLiteral("appsPage")}));
        }
        qInfo().noquote() << figure(alone, "signed in alone");
        QCOMPARE(alone, kStations);
    }

    void anApprovalForAnotherStationIsIgnored()
    {
        QVERIFY(allSignedIn());
        std::vector<std::unique_ptr<QSignalSpy>> signIns;
        // The foreign approval names station 1's own operator, so comparing emails would not show
        // a second sign-in there. A changed access token would.
        std::vector<QString> tokens;
        for (const auto &desk : m_desks) {
            signIns.push_back(std::make_unique<QSignalSpy>(&desk->upkeep(), &StationUpkeep::signedIn));
            tokens.push_back(desk->upkeep().wexleyToken()->accessToken);
        }
        // A station of the same site that is not among these eight, approved for one of their operators.
        const nlohmann::ordered_json otherStation{{"appId", "1111111111111"},
                                                  {"user", {{"email", m_desks[0]->email.toStdString()}}},
                                                  {"location", "LV"}};
        // Clears older lines, so that the count below comes from this one message: one line from
        // each station, eight in all.
        m_sim.request("DELETE", QStringLiteral("/_sim/log-lines"));
        RawAmqpPeer phone(QStringLiteral("/"));
        phone.publish(E2eSite::exchange, QStringLiteral("tx.lv.quillon-mobile.auth"),
                      QByteArray::fromStdString(otherStation.dump()));
        // Every station has seen the approval once its log says it let it pass.
        QTRY_COMPARE_WITH_TIMEOUT(m_sim.logLines().filter(QStringLiteral("Ignored a message for station 1111111111111")).size(),
                                  kStations, 20000);
        for (int i = 0; i < kStations; ++i) {
            QCOMPARE(signIns[i]->size(), 0);
            QCOMPARE(m_desks[i]->upkeep().wexleyToken()->accessToken, tokens[i]);
            QCOMPARE(m_desks[i]->app->navigator()->currentRoute(), QStringLiteral("appsPage"));
        }
    }

    void phoneJobsPrintOnceOnTheirOwnStation()
    {
        m_sim.request("DELETE", QStringLiteral("/_sim/print-jobs"));
        // The journals may already hold entries, so each is judged by its growth: exactly one more
        // than here.
        std::vector<int> journalBefore;
        for (const auto &desk : m_desks)
            journalBefore.push_back(int(desk->station->printJournal().entries().size()));
        // Sent without waiting for any to print, so the jobs of all stations are under way
        // together.
        for (int i = 0; i < kStations; ++i)
            sendPrintJob(*m_desks[i], labelFor(i + 1, "Job"));
        // At least eight, not exactly: a double print must not keep this wait from ending. The
        // exact number is checked at the end.
        QTRY_VERIFY_WITH_TIMEOUT(m_sim.printJobs().size() >= kStations, 60000);
        // Anything printed twice would arrive a moment after the rest: every station's job is settled first.
        for (const auto &desk : m_desks) {
            const PrintJournal &journal = desk->station->printJournal();
            QTRY_VERIFY_WITH_TIMEOUT(!journal.entries().isEmpty() && journal.entries().first().isFinal(), 30000);
        }
        const QList<QByteArray> printed = m_sim.printJobs();
        int onTheirStation = 0;
        for (int i = 0; i < kStations; ++i) {
            const PrintJournal &journal = m_desks[i]->station->printJournal();
            // A count of 0 means lost, 2 means printed twice. If station 5 printed station 3's
            // job, this would still hold, but station 3's journal would not have grown, so both
            // conditions are needed.
            const bool once = printed.count(labelFor(i + 1, "Job")) == 1;
            const bool ownJournal = journal.entries().size() == journalBefore[i] + 1
                                    && journal.entries().first().state == PrintJournalEntry::State::Printed;
            onTheirStation += once && ownJournal ? 1 : 0;
        }
        qInfo().noquote() << figure(onTheirStation, "jobs on their station");
        QCOMPARE(printed.size(), kStations);
        QCOMPARE(onTheirStation, kStations);
    }

    void everyStationListensAgainAfterTheBrokerComesBack()
    {
        QVERIFY(allSignedIn());
        // Set up before the broker stops, so that a check failing during the outage still brings
        // it back. On the normal way out the start command is simply given a second time.
        const auto restart = qScopeGuard([] { TestBroker::ctl({QStringLiteral("start_app")}); });
        QVERIFY(TestBroker::ctl({QStringLiteral("stop_app")}));
        QElapsedTimer outage;
        outage.start();
        for (const auto &desk : m_desks)
            QTRY_VERIFY_WITH_TIMEOUT(!desk->upkeep().isListening(), kOutageMs);
        // The outage is the scenario itself: the broker stays away for 15 s whatever the stations do.
        QVERIFY(QTest::qWaitFor([&] { return outage.hasExpired(kOutageMs); }, 2 * kOutageMs));
        // Counted from the start command: the broker's own start-up is part of the wait.
        QElapsedTimer back;
        back.start();
        // Created after the outage has passed, so ticks made while the broker was away do not
        // count.
        std::vector<std::unique_ptr<QSignalSpy>> ticks;
        for (const auto &desk : m_desks)
            ticks.push_back(std::make_unique<QSignalSpy>(&desk->upkeep(), &StationUpkeep::ticked));
        QVERIFY(TestBroker::ctl({QStringLiteral("start_app")}));
        // For each station, the passes it began before it listened again.
        std::vector<int> ticksToListen(kStations, -1);
        const auto allListening = [&] {
            for (int i = 0; i < kStations; ++i) {
                // -1 stands for not listening yet. The tick count is stored the first time a
                // station is seen listening and then kept, however many ticks follow while the
                // others catch up.
                if (ticksToListen[i] < 0 && m_desks[i]->upkeep().isListening())
                    ticksToListen[i] = int(ticks[i]->size());
            }
            return std::none_of(ticksToListen.begin(), ticksToListen.end(), [](int n) { return n < 0; });
        };
        // Judged below, station by station, with the figure printed either way.
        [[maybe_unused]] const bool listening = QTest::qWaitFor(allListening, 4 * kTickMs + 30000);
        const double seconds = back.elapsed() / 1000.0;
        int inTime = 0;
        QStringList perStation;
        for (int i = 0; i < kStations; ++i) {
            perStation << QString::number(ticksToListen[i]);
            // 0, 1 and 2 ticks are in time, 3 is late, and the first condition keeps -1 from
            // passing as a small number.
            inTime += ticksToListen[i] >= 0 && ticksToListen[i] <= 2 ? 1 : 0;
        }
        qInfo("upkeep passes until each listened again: %s", qPrintable(perStation.join(QLatin1Char(' '))));
        qInfo().noquote() << figure(inTime, "listening again after") + QStringLiteral(" %1 s").arg(seconds, 0, 'f', 1);
        QCOMPARE(inTime, kStations);

        // A job sent now prints, and every operator is still at work.
        const int chosen = QRandomGenerator::global()->bounded(kStations);
        m_sim.request("DELETE", QStringLiteral("/_sim/print-jobs"));
        sendPrintJob(*m_desks[chosen], labelFor(chosen + 1, "After the restart"));
        QTRY_VERIFY_WITH_TIMEOUT(m_sim.printJobs().contains(labelFor(chosen + 1, "After the restart")), 30000);
        // The outage must not have signed anyone out or moved a station off its page.
        for (const auto &desk : m_desks) {
            QCOMPARE(desk->app->navigator()->currentRoute(), QStringLiteral("appsPage"));
            QCOMPARE(desk->upkeep().wexleyToken()->payload.email, desk->email);
        }
    }
};

STATION_TEST_MAIN(TestManyStations)
#include "tst_many_stations.moc"
