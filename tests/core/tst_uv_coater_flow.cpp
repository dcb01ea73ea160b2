// The UV coating files of a press basket: their names and the size text, which answers count as a
// PDF, the files written whole and never twice, and the downloads against the site simulator's files.
#include "await_task.h"
#include "site_sim.h"

#include "core/network/rest_client.h"
#include "core/base/station_exception.h"
#include "core/platform/safe_file.h"
#include "core/station/network_clients.h"
#include "core/station/station.h"
#include "core/workflow/uv_coater_flow.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>
#include <QTest>

namespace {

// Checks the UV file rules in three layers: names and PDF detection on plain values, file writing
// in temporary folders, and whole downloads through the station's REST client against a simulator.
// The simulator is started once before the first test, and a failure to start is kept as text.
// Before each test whose name starts with "download", init reports that failure or brings the
// simulator back to a fresh state. Tests that touch the disk make their own temporary folder, and
// many end by listing it, so that leftovers count as failures too.
PressSheet sheet(int id, const QString &front, const QString &back)
{
    PressSheet pressSheet;
    pressSheet.id = id;
    // An empty address adds no entry at all, so a sheet made with two empty addresses has an empty
    // list of originals.
    if (!front.isEmpty())
        pressSheet.original.append({QStringLiteral("uv_front"), front});
    if (!back.isEmpty())
        pressSheet.original.append({QStringLiteral("uv_back"), back});
    return pressSheet;
}

QByteArray readAll(const QString &path)
{
    // A file that cannot be opened reads as empty, so comparing with expected content that is not
    // empty also fails when the file is missing.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // QVERIFY returns from the function it stands in, so this helper has to be void. After a
    // failure the test is marked as failed, but the calling slot goes on. The file is closed when
    // the helper ends, so the bytes can be read back right after the call.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Has both the %PDF header and the closing %%EOF mark, the two ends that the cut-off case in
// isPdf_data relies on.
const QByteArray kPdf = "%PDF-1.4\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n";

using Outcome = UvCoaterFlow::Download::Outcome;

} // namespace

class TestUvCoaterFlow : public QObject
{
    Q_OBJECT

private:
    SiteSim m_sim;
    QString m_simProblem;
    // Declared after the simulator, so it is destroyed first and its clients are gone before the
    // server they talk to.
    Station m_station{DeploymentConfig{}};

    // Name is what the server is asked for and path is where the answer goes. They are separate so
    // that a test can ask for a missing file and still watch the usual target. The sheet id is the
    // same for each call.
    UvCoaterFlow::Download download(const QString &name, const QString &path)
    {
        const UvCoaterFlow::UvFile file{10003, m_sim.baseUrl() + QStringLiteral("/files/uv/") + name, path};
        return awaitTask(UvCoaterFlow::download(m_station.networkClients().quillonRestClient(), file));
    }

private Q_SLOTS:
    // The problem is not raised here, because a failure in initTestCase would make Qt Test skip
    // the tests that need no simulator too.
    void initTestCase() { m_simProblem = m_sim.start(); }

    void init()
    {
        // Qt Test calls init before each test and again for each data row. The choice goes by the
        // slot's name, so renaming a download test can take this preparation away from it.
        if (QByteArray(QTest::currentTestFunction()).startsWith("download")) {
            if (!m_simProblem.isEmpty())
                QFAIL(qPrintable(m_simProblem));
            m_sim.reset();
            // downloadWritesTheSheetsFile expects its own GET as the sole entry, so requests of
            // earlier tests must be gone.
            m_sim.clearRequests();
        }
    }

    void fileNamesAndSubstrate_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<QString>("substrate");
        // Sizes are written with one decimal even when whole, width before height. A turned sheet
        // keeps its own order and is not sorted to the smaller side first.
        QTest::addRow("whole inches") << 12.0 << 18.0 << "Cardstock 14pt (12.0x18.0)";
        QTest::addRow("half inch") << 12.5 << 19.0 << "Cardstock 14pt (12.5x19.0)";
        QTest::addRow("turned") << 18.0 << 12.0 << "Cardstock 14pt (18.0x12.0)";
    }

    void fileNamesAndSubstrate()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(QString, substrate);
        Basket basket;
        basket.substrate = QStringLiteral("Cardstock 14pt");
        basket.substrateWidth = width;
        basket.substrateHeight = height;
        QCOMPARE(UvCoaterFlow::substrateText(basket), substrate);
        QCOMPARE(UvCoaterFlow::frontFilePath(QStringLiteral("D:/uv/12x18"), 10003), QStringLiteral("D:/uv/12x18/10003_uv_front.pdf"));
        QCOMPARE(UvCoaterFlow::backFilePath(QStringLiteral("/srv/uv"), 10003), QStringLiteral("/srv/uv/10003_uv_back.pdf"));
    }

    void backFileOnlyWhenTheSheetHasOne()
    {
        // The three sheets have both addresses, a front alone, and none, which makes 2 + 1 + 1 = 4
        // files.
        const QList<UvCoaterFlow::UvFile> files = UvCoaterFlow::filesOf(
            {sheet(10003, "http://f/3f.pdf", "http://f/3b.pdf"), sheet(10004, "http://f/4f.pdf", ""), sheet(10005, "", "")},
            QStringLiteral("/uv"));
        QStringList described;
        for (const UvCoaterFlow::UvFile &file : files)
            described << QStringLiteral("%1 %2 %3").arg(file.pressSheetId).arg(file.url, file.path);
        // A sheet without any address still has its front file asked for: it stays red.
        QCOMPARE(described, (QStringList{"10003 http://f/3f.pdf /uv/10003_uv_front.pdf", "10003 http://f/3b.pdf /uv/10003_uv_back.pdf",
                                         "10004 http://f/4f.pdf /uv/10004_uv_front.pdf", "10005  /uv/10005_uv_front.pdf"}));
    }

    void isPdf_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("isPdf");
        QTest::addRow("whole document") << kPdf << true;
        // Half of the document keeps the %PDF header but loses the %%EOF end, so the header alone
        // must not be enough.
        QTest::addRow("cut off") << kPdf.left(kPdf.size() / 2) + "\x01<!--" << false;
        QTest::addRow("error page") << QByteArray("<html><body>Bad gateway</body></html>") << false;
        QTest::addRow("JSON") << QByteArray(R"({"message":"Injected failure"})") << false;
        QTest::addRow("empty") << QByteArray() << false;
    }

    void isPdf()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, isPdf);
        QCOMPARE(UvCoaterFlow::isPdf(bytes), isPdf);
    }

    void newFileIsWrittenOnceAndWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("10003_uv_front.pdf"));
        QVERIFY(SafeFile::createNew(path, kPdf));
        QCOMPARE(readAll(path), kPdf);
        // A second answer for the same file leaves the first.
        QVERIFY(!SafeFile::createNew(path, "%PDF-other"));
        QCOMPARE(readAll(path), kPdf);
        // Hidden files are listed too, so a temporary file left behind under a dot name would show
        // up.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"10003_uv_front.pdf"});
    }

    void writersRacingForOneFileLeaveTheFirst()
    {
        // Every writer may find the name free before any of them has placed its file.
        constexpr int kWriters = 8;
        // One round may happen to run the writers one after another; fifty rounds, each in a fresh
        // folder, give the race many chances to show.
        for (int round = 0; round < 50; ++round) {
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("10003_uv_front.pdf"));
            QList<QFuture<bool>> writers;
            for (int writer = 0; writer < kWriters; ++writer)
                writers.append(QtConcurrent::run([path, writer] {
                    // The writer's number at the end makes each content different, so the file on
                    // disk tells who wrote it.
                    return SafeFile::createNew(path, kPdf + QByteArray::number(writer));
                }));
            int written = -1;
            // The result call waits for its writer, so after this loop all eight are done and the
            // folder no longer changes.
            for (int writer = 0; writer < kWriters; ++writer)
                if (writers[writer].result()) {
                    // Fails when a second writer also reports success. Together with the check
                    // after the loop this means exactly one winner.
                    QCOMPARE(written, -1);
                    written = writer;
                }
            QVERIFY(written >= 0);
            // The content must belong to the writer that was told it won: if writer 3 returned
            // true, the file ends in 3.
            QCOMPARE(readAll(path), kPdf + QByteArray::number(written));
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"10003_uv_front.pdf"});
        }
    }

    void failedWriteLeavesNothing_data()
    {
        QTest::addColumn<bool>("createNew");
        QTest::addRow("new file") << true;
        QTest::addRow("replaced file") << false;
    }

    void failedWriteLeavesNothing()
    {
        QFETCH(bool, createNew);
        QTemporaryDir dir;
        // The folder chosen earlier is gone.
        const QString path = dir.filePath(QStringLiteral("gone/10003_uv_front.pdf"));
        try {
            if (createNew)
                SafeFile::createNew(path, kPdf);
            else
                SafeFile::replace(path, kPdf);
            // Reached when no exception came. QFAIL records the failure and leaves the slot, so
            // the handler below does not run.
            QFAIL("the write succeeded");
        } catch (const StationException &error) {
            QCOMPARE(error.kind(), StationException::Kind::FileSystem);
            // The text after the colon is left out of the comparison, as the reason can differ
            // between systems; QVERIFY2 prints the whole message on failure.
            QVERIFY2(error.text().startsWith(QStringLiteral("Cannot write ") + path + QStringLiteral(": ")), qPrintable(error.text()));
        }
        // Folders count here as well, so the write must not have created "gone" itself. Without
        // NoDotAndDotDot the entries "." and ".." would make each folder look filled.
        QVERIFY(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }

    void downloadWritesTheSheetsFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("10003_uv_front.pdf"));
        const UvCoaterFlow::Download done = download(QStringLiteral("10003_uv_front.pdf"), path);
        QCOMPARE(done.outcome, Outcome::written);
        QVERIFY(UvCoaterFlow::isPdf(readAll(path)));
        // No login goes to the file server.
        const QStringList requests = m_sim.serviceRequests();
        QCOMPARE(requests, QStringList{"GET /files/uv/10003_uv_front.pdf"});
        const auto logged = m_sim.request("GET", QStringLiteral("/_sim/requests"));
        // The log may come as an object with a "requests" list or as the bare list. Both branches
        // refer into logged, which has to stay alive while entries is used.
        const auto &entries = logged.is_object() ? logged.at("requests") : logged;
        // The default is true, so an entry without the "bearer" field fails the test and does not
        // pass as "no login".
        QCOMPARE(entries.at(0).value("bearer", true), false);
    }

    // A file of that name counts only when it is the server's file: an older one (a sheet id coated
    // before) is replaced whole, the same one is left untouched.
    void fileAlreadyInTheFolder_data()
    {
        QTest::addColumn<bool>("sameAsTheServers");
        QTest::addColumn<int>("outcome");
        QTest::addRow("an older file of that name") << false << int(Outcome::replaced);
        QTest::addRow("the server's own file") << true << int(Outcome::alreadyThere);
    }
    void fileAlreadyInTheFolder()
    {
        QFETCH(bool, sameAsTheServers);
        QFETCH(int, outcome);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("10003_uv_front.pdf"));
        // The first download puts the server's own bytes in the folder, the starting point for
        // both rows.
        QCOMPARE(download(QStringLiteral("10003_uv_front.pdf"), path).outcome, Outcome::written);
        const QByteArray servers = readAll(path);
        if (!sameAsTheServers) {
            // As long as the server's, so the size alone cannot tell them apart.
            QByteArray older = servers;
            older.replace("UV coating", "UV c0ating");
            // Guards the setup: if the server's file did not contain "UV coating", the replacement
            // would change nothing and the row would test the wrong case.
            QVERIFY(older != servers);
            write(path, older);
        }
        QCOMPARE(int(download(QStringLiteral("10003_uv_front.pdf"), path).outcome), outcome);
        // Both rows end with the server's bytes; what differs is whether the outcome is replaced
        // or alreadyThere.
        QCOMPARE(readAll(path), servers);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"10003_uv_front.pdf"});
    }

    void downloadOfTheSameFileTwiceWritesItOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("10003_uv_front.pdf"));
        RestClient &client = m_station.networkClients().quillonRestClient();
        const UvCoaterFlow::UvFile file{10003, m_sim.baseUrl() + QStringLiteral("/files/uv/10003_uv_front.pdf"), path};
        QList<Outcome> outcomes;
        // A QCoro task starts running when it is created, so both downloads are under way before
        // either is awaited. The client and the file description outlive both, as the slot awaits
        // them before it ends.
        QCoro::Task<UvCoaterFlow::Download> first = UvCoaterFlow::download(client, file);
        QCoro::Task<UvCoaterFlow::Download> second = UvCoaterFlow::download(client, file);
        outcomes << awaitTask(std::move(first)).outcome << awaitTask(std::move(second)).outcome;
        // Either download may finish first, so the outcomes are sorted. The expected list
        // therefore relies on written being declared before alreadyThere in the enum.
        std::sort(outcomes.begin(), outcomes.end());
        QCOMPARE(outcomes, (QList<Outcome>{Outcome::written, Outcome::alreadyThere}));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"10003_uv_front.pdf"});
    }

    void downloadThatIsNotAPdfIsNotWritten_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("outcome");
        QTest::addRow("cut-off answer") << R"({"malformed": true})" << int(Outcome::notPdf);
        // The body is itself JSON text, so the rule is built and dumped by the library, which
        // escapes the inner quotes.
        QTest::addRow("JSON with a success status") << QString::fromStdString(nlohmann::ordered_json{{"status", 200}, {"body", "{\"ok\": true}"}}.dump()) << int(Outcome::notPdf);
        QTest::addRow("server error") << R"({"status": 500})" << int(Outcome::refused);
        // An empty fault means that no rule is set up; the test then asks for a name the simulator
        // is expected not to have.
        QTest::addRow("missing file") << QString() << int(Outcome::refused);
    }

    void downloadThatIsNotAPdfIsNotWritten()
    {
        QFETCH(QString, fault);
        QFETCH(int, outcome);
        QString name = QStringLiteral("10003_uv_front.pdf");
        if (fault.isEmpty()) {
            name = QStringLiteral("10003_uv_front.txt");
        } else {
            nlohmann::ordered_json rule = nlohmann::ordered_json::parse(fault.toStdString());
            // The path is added here so that the table rows hold just the fault, and the rule
            // names the one file that is then downloaded.
            rule["path"] = "/files/uv/10003_uv_front.pdf";
            m_sim.request("POST", QStringLiteral("/_sim/faults"), rule);
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("10003_uv_front.pdf"));
        const UvCoaterFlow::Download done = download(name, path);
        QCOMPARE(int(done.outcome), outcome);
        // Whichever of the two outcomes it is, the download must also give a text that says what
        // went wrong.
        QVERIFY(!done.failure.isEmpty());
        QVERIFY(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }

    void downloadOfALocalFileIsRefused()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("local.pdf"));
        // The source exists and holds a whole PDF, so the refusal cannot come from a missing file
        // or from its content.
        write(source, kPdf);
        const UvCoaterFlow::UvFile file{10003, QUrl::fromLocalFile(source).toString(),
                                        dir.filePath(QStringLiteral("10003_uv_front.pdf"))};
        const UvCoaterFlow::Download done =
            awaitTask(UvCoaterFlow::download(m_station.networkClients().quillonRestClient(), file));
        QCOMPARE(done.outcome, Outcome::refused);
        QVERIFY(!QFile::exists(file.path));
    }

    void downloadWithoutAnswerSaysWhy()
    {
        QTemporaryDir dir;
        // Port 1 on the local machine normally has no listener, so the connection fails without
        // any HTTP status. That must give requestFailed, unlike the status 500 case, which gives
        // refused.
        const UvCoaterFlow::UvFile file{10003, QStringLiteral("http://127.0.0.1:1/files/uv/10003_uv_front.pdf"),
                                        dir.filePath(QStringLiteral("10003_uv_front.pdf"))};
        const UvCoaterFlow::Download done =
            awaitTask(UvCoaterFlow::download(m_station.networkClients().quillonRestClient(), file));
        QCOMPARE(done.outcome, Outcome::requestFailed);
        QVERIFY(!done.failure.isEmpty());
        QVERIFY(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
};

STATION_TEST_GUILESS_MAIN(TestUvCoaterFlow)
#include "tst_uv_coater_flow.moc"
