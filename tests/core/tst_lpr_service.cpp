/*
 * Checks how print jobs become lpr commands and what becomes of them afterwards. The argument
 * tests only build command lines, on a posed platform whose temporary folder is called T, so
 * Linux, Mac and Windows forms can be compared on one machine. The printing tests run a job
 * through the service and then look at the job file in the test's own folder, at what CUPS passed
 * on, and at the log lines received by a local TCP server. For these, init sets up a new folder,
 * platform and service, and cleanup releases them in reverse order.
 */
#include "cups_peer.h"
#include "core/network/paper_trail_client.h"
#include "core/platform/platform.h"
#include "core/printing/label_bytes.h"
#include "core/printing/lpr_service.h"
#include "core/base/station_exception.h"
#include "core/printing/zpl_creator.h"

#include "await_task.h"
#include "test_main.h"

#include <QCoroTask>
#include <QDir>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Interfaces = QList<QList<QHostAddress>>;

/// Poses as another OS with its own temporary folder and network interfaces.
class TestPlatform : public Platform
{
public:
    // The outer list holds one entry per network interface and the inner list that interface's
    // addresses. The order of both matters, since the Windows server address is the first one that
    // qualifies.
    TestPlatform(Os os, QString temp, Interfaces interfaces = {})
        : m_os(os), m_temp(std::move(temp)), m_interfaces(std::move(interfaces))
    {
    }
    Os os() const override { return m_os; }
    QString tempPath() const override { return m_temp; }
    QList<QList<QHostAddress>> interfaceAddresses() const override { return m_interfaces; }

private:
    Os m_os;
    QString m_temp;
    Interfaces m_interfaces;
};

/// The remote log's TCP end: every line the station sends.
class LogSink : public QObject
{
public:
    LogSink()
    {
        // No port is given, so the system picks a free one; port() tells the test where to point
        // the log client.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, hence the loop.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // Log lines end in CRLF; skipping empty parts drops the empty piece after the last
                // one.
                connect(socket, &QTcpSocket::readyRead, socket,
                        [this, socket] { m_lines += QString::fromUtf8(socket->readAll()).split("\r\n", Qt::SkipEmptyParts); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    QStringList lines() const { return m_lines; }
    // Looks for a line that ends in exactly this level and message, whatever stands before them.
    // The message is escaped because paths and printer names may hold characters with a meaning in
    // a regular expression.
    bool has(const QString &level, const QString &message) const
    {
        return !m_lines.filter(QRegularExpression(" " + level + " \\| " + QRegularExpression::escape(message) + "$")).isEmpty();
    }

private:
    QTcpServer m_server;
    QStringList m_lines;
};

// A file that cannot be opened reads as empty, so a comparison with expected content fails without
// a separate check.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TstLprService : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fileSafePrinterName_data();
    void fileSafePrinterName();
    void arguments_data();
    void arguments();
    void documentArguments_data();
    void documentArguments();
    void documentAfterPagesOut_data();
    void documentAfterPagesOut();

    void labelArrivesByteExact_data();
    void labelArrivesByteExact();
    void printerNameNeverLeavesLprFolder();
    void rejectedJobIsFalse_data();
    void rejectedJobIsFalse();
    void unrunnableJobIsAnError_data();
    void unrunnableJobIsAnError();

private:
    std::unique_ptr<QTemporaryDir> m_temp;
    QString lprFolder() const { return m_temp->path() + "/lpr"; }
    // A Linux machine whose temporary folder is the test's own; the service prints as it.
    std::unique_ptr<TestPlatform> m_platform;
    // The log client is shared by all the tests. A test that reads the log points it at a sink of
    // its own, and cleanup takes that destination away again.
    PaperTrailClient m_log;
    std::unique_ptr<LprService> m_lpr;
};

void TstLprService::init()
{
    // A new folder for each test and data row lets the tests expect exactly one file in the lpr
    // folder.
    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid());
    m_platform = std::make_unique<TestPlatform>(Platform::Os::Linux, m_temp->path());
    m_lpr = std::make_unique<LprService>(*m_platform, m_log);
}

void TstLprService::cleanup()
{
    m_lpr.reset();
    m_platform.reset();
    // The sink was local to the test function and is gone by now, so the shared client must not
    // keep its port.
    m_log.setDestination(QString(), 0);
    m_temp.reset();
}

void TstLprService::fileSafePrinterName_data()
{
    // Separators, the drive colon, wildcards and control characters turn into one underscore
    // apiece, while dots and spaces stay. The seven characters after the C in the wildcard row
    // thus give seven underscores.
    QTest::addColumn<QString>("printer");
    QTest::addColumn<QString>("safe");
    QTest::addRow("plain queue") << "Zebra1" << "Zebra1";
    QTest::addRow("empty") << "" << "";
    QTest::addRow("shared Windows queue") << "\\\\PACK-07\\Zebra GK420" << "__PACK-07_Zebra GK420";
    QTest::addRow("climbing out") << "../../etc/cron.d/x" << ".._.._etc_cron.d_x";
    QTest::addRow("drive and wildcards") << "C:*?\"<>|" << "C_______";
    QTest::addRow("control characters") << QString("a\nb\tc") << "a_b_c";
}

void TstLprService::fileSafePrinterName()
{
    QFETCH(QString, printer);
    QFETCH(QString, safe);
    QCOMPARE(LprService::fileSafePrinterName(printer), safe);
}

void TstLprService::arguments_data()
{
    QTest::addColumn<Platform::Os>("os");
    QTest::addColumn<QString>("printer");
    QTest::addColumn<Interfaces>("interfaces");
    QTest::addColumn<QStringList>("expected");

    const Interfaces office{
        {QHostAddress("127.0.0.1"), QHostAddress("::1")},
        {QHostAddress("fe80::1c2d:3eff:fe4f:5a6b"), QHostAddress("169.254.10.20"), QHostAddress("10.20.30.40"),
         QHostAddress("10.20.30.41")},
        {QHostAddress("192.168.7.7")},
    };
    QTest::addRow("linux named printer: five arguments")
        << Platform::Os::Linux << "Zebra1" << Interfaces{} << QStringList{"-P", "Zebra1", "-o", "raw", "T/lpr/Zebra1_42"};
    // With an empty printer name the job file is named by the underscore and job number alone.
    QTest::addRow("linux default queue: no -P")
        << Platform::Os::Linux << "" << Interfaces{} << QStringList{"-o", "raw", "T/lpr/_42"};
    QTest::addRow("mac like linux")
        << Platform::Os::MacOs << "Zebra1" << Interfaces{} << QStringList{"-P", "Zebra1", "-o", "raw", "T/lpr/Zebra1_42"};
    QTest::addRow("windows: first routable address of the first interface that has one")
        << Platform::Os::Windows << "Zebra1" << office << QStringList{"-P", "Zebra1", "-S", "10.20.30.40", "T\\lpr\\Zebra1_42"};
    QTest::addRow("windows: IPv6 counts")
        << Platform::Os::Windows << "Zebra1"
        << Interfaces{{QHostAddress("::1")}, {QHostAddress("2001:db8::17"), QHostAddress("10.0.0.2")}}
        << QStringList{"-P", "Zebra1", "-S", "2001:db8::17", "T\\lpr\\Zebra1_42"};
    // Neither a loopback address nor an interface without addresses qualifies. The -S option is
    // still passed, with an empty value after it.
    QTest::addRow("windows: only loopback gives an empty server")
        << Platform::Os::Windows << "Zebra1" << Interfaces{{QHostAddress("127.0.0.1")}, {}}
        << QStringList{"-P", "Zebra1", "-S", "", "T\\lpr\\Zebra1_42"};
    // lpr needs the queue's exact name after -P, but backslashes in the file name would be read as
    // folders, so only the path gets the underscores.
    QTest::addRow("windows: shared queue name passes unchanged, file name does not")
        << Platform::Os::Windows << "\\\\PACK-07\\Zebra" << office
        << QStringList{"-P", "\\\\PACK-07\\Zebra", "-S", "10.20.30.40", "T\\lpr\\__PACK-07_Zebra_42"};
}

void TstLprService::arguments()
{
    QFETCH(Platform::Os, os);
    QFETCH(QString, printer);
    QFETCH(Interfaces, interfaces);
    QFETCH(QStringList, expected);

    const TestPlatform platform(os, "T", interfaces);
    const LprService lpr(platform, m_log);
    // The same printer name goes in twice: once to make the file path, once to make the -P
    // argument.
    QCOMPARE(lpr.lprArguments(printer, lpr.jobFilePath(printer, 42)), expected);
}

void TstLprService::documentArguments_data()
{
    QTest::addColumn<QString>("printer");
    QTest::addColumn<QString>("media");
    QTest::addColumn<int>("copies");
    // Zero for both first and last page means the whole document, which leaves out page-ranges; a
    // single copy likewise leaves out the -# option.
    QTest::addColumn<int>("firstPage");
    QTest::addColumn<int>("lastPage");
    QTest::addColumn<QStringList>("expected");

    QTest::addRow("every page at full size on its paper, filtered by CUPS, not raw")
        << "Office" << "Letter" << 1 << 0 << 0
        << QStringList{"-P", "Office", "-o", "media=Letter", "-o", "print-scaling=none", "T/lpr/Office_42"};
    QTest::addRow("default queue: no -P") << "" << "A4" << 1 << 0 << 0
                                          << QStringList{"-o", "media=A4", "-o", "print-scaling=none", "T/lpr/_42"};
    // The position of the options is pinned as well: range, then copies, then the file as the last
    // argument.
    QTest::addRow("page range and copies")
        << "Office" << "Custom.288x432" << 3 << 2 << 5
        << QStringList{"-P", "Office", "-o", "media=Custom.288x432", "-o", "print-scaling=none",
                       "-o", "page-ranges=2-5", "-#", "3", "T/lpr/Office_42"};
}

void TstLprService::documentArguments()
{
    QFETCH(QString, printer);
    QFETCH(QString, media);
    QFETCH(int, copies);
    QFETCH(int, firstPage);
    QFETCH(int, lastPage);
    QFETCH(QStringList, expected);

    // The arguments come from a static method; the platform and the service are needed here only
    // for the job's file path.
    const TestPlatform platform(Platform::Os::Linux, "T");
    const LprService lpr(platform, m_log);
    LprService::DocumentOptions options;
    options.media = media;
    options.copies = copies;
    options.firstPage = firstPage;
    options.lastPage = lastPage;
    QCOMPARE(LprService::documentArguments(printer, lpr.jobFilePath(printer, 42), options), expected);
}

// Try again of a document CUPS gave up on leaves out the pages it reported as out.
void TstLprService::documentAfterPagesOut_data()
{
    // pagesOut counts pages from the start of the selection, not from page 1, and pagesPrinted is
    // the size of the selection before any page is left out.
    QTest::addColumn<int>("firstPage");
    QTest::addColumn<int>("lastPage");
    QTest::addColumn<int>("pagesOut");
    QTest::addColumn<int>("pagesPrinted");
    QTest::addColumn<QString>("rest");
    QTest::addRow("every page of five, two out") << 0 << 0 << 2 << 5 << "page-ranges=3-5";
    // Pages 2 to 4 are three pages; with one out the rest starts at 2 + 1 and still ends at 4.
    QTest::addRow("pages 2 to 4, one out") << 2 << 4 << 1 << 3 << "page-ranges=3-4";
    // A last page of 0 runs to the end, page 5 of this document, so pages 4 and 5 are selected and
    // only 5 remains.
    QTest::addRow("from page 4 to the end, one out") << 4 << 0 << 1 << 2 << "page-ranges=5-5";
}

void TstLprService::documentAfterPagesOut()
{
    QFETCH(int, firstPage);
    QFETCH(int, lastPage);
    QFETCH(int, pagesOut);
    QFETCH(int, pagesPrinted);
    QFETCH(QString, rest);
    LprService::DocumentOptions options;
    options.media = QStringLiteral("Letter");
    options.firstPage = firstPage;
    options.lastPage = lastPage;
    // Without the page count an open end could not be turned into a number of pages.
    options.pageCount = 5;
    QCOMPARE(options.pagesPrinted(), pagesPrinted);
    const LprService::DocumentOptions after = options.after(pagesOut);
    QCOMPARE(after.pagesPrinted(), pagesPrinted - pagesOut);
    QVERIFY(LprService::documentArguments(QStringLiteral("Office"), QStringLiteral("T/lpr/Office_42"), after).contains(rest));
}

void TstLprService::labelArrivesByteExact_data()
{
    QTest::addColumn<bool>("defaultQueue");
    QTest::addRow("named queue") << false;
    QTest::addRow("default queue") << true;
}

// What lpr hands to CUPS must reach the printer's raw port unchanged: no filter, no conversion.
void TstLprService::labelArrivesByteExact()
{
    REQUIRE_CUPS();
    QFETCH(bool, defaultQueue);
    // An empty name stands for the default queue; the named one comes from the test environment.
    const QString printer = defaultQueue ? QString() : qEnvironmentVariable("QUILLON_TEST_CUPS_QUEUE");

    LogSink log;
    m_log.setDestination("127.0.0.1", log.port());

    // After a label with non-ASCII text come all 256 byte values, so a changed line ending, a
    // dropped zero byte or a character conversion would show in the comparison.
    QByteArray job = labelBytes(ZplCreator::freeTextLabel(QStringLiteral("Caf\u00e9 \u20ac-7"), QDateTime::currentDateTime()));
    for (int b = 0; b < 256; ++b)
        job.append(char(b));

    // Taken before printing, because captures of earlier jobs are still listed and must be told
    // apart from the new one.
    const QStringList before = CupsPeer::capturedJobs();
    const bool printed = QCoro::waitFor(m_lpr->printData(printer, job));
    QVERIFY(printed);

    const QStringList files = QDir(lprFolder()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(files.size(), 1);
    // The file is named by the printer, an underscore and a number of at least 16 digits; for the
    // default queue the name starts with the underscore.
    QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(printer) + "_\\d{16,}$").match(files.first()).hasMatch(),
             qPrintable(files.first()));
    const QString jobFile = lprFolder() + "/" + files.first();
    // The job file is still there once printing is over, with the same bytes that were handed in.
    QCOMPARE(readFile(jobFile), job);

    QStringList added;
    // The service answers once lpr has taken the job, but the printer's end receives it later. The
    // comma expression lists the captures anew at each poll, for up to 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT((added = CupsPeer::capturedJobs(), added.size() > before.size()), 30000);
    for (const QString &name : before)
        added.removeOne(name);
    QCOMPARE(added.size(), 1);
    QCOMPARE(readFile(qEnvironmentVariable("QUILLON_TEST_CUPS_CAPTURE_DIR") + "/" + added.first()), job);

    const QString command = printer.isEmpty() ? "lpr -o raw " + jobFile : "lpr -P " + printer + " -o raw " + jobFile;
    // The log arrives over TCP while the event loop runs, so the check has to wait for it.
    QTRY_VERIFY2(log.has("INFO", command), qPrintable(log.lines().join('\n')));
    QTRY_VERIFY(log.lines().size() >= 2);
    QVERIFY2(log.lines().filter(" INFO | File " + jobFile + " sent to printer " + printer + ": ").size() == 1,
             qPrintable(log.lines().join('\n')));
}

void TstLprService::printerNameNeverLeavesLprFolder()
{
    REQUIRE_CUPS();
    // Mixes both kinds of separator, so that the name would climb out of the folder on either
    // system if it were used as a path.
    const QString printer = "..\\..\\x/../../evil\\Zebra1";

    // No such queue: lpr refuses it, but the job file must still be where it belongs.
    const bool printed = QCoro::waitFor(m_lpr->printData(printer, "^XA^XZ"));
    QVERIFY(!printed);

    const QStringList files = QDir(lprFolder()).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(files.size(), 1);
    QVERIFY2(files.first().startsWith(".._.._x_.._.._evil_Zebra1_"), qPrintable(files.first()));
    QCOMPARE(readFile(lprFolder() + "/" + files.first()), QByteArray("^XA^XZ"));
    // Nothing else appeared anywhere in the temporary folder.
    QCOMPARE(QDir(m_temp->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"lpr"});
}

// In both rows lpr runs and refuses the job, which is reported as false; an exception is kept for
// a job that could not be run at all.
void TstLprService::rejectedJobIsFalse_data()
{
    QTest::addColumn<QString>("printer");
    QTest::addRow("queue not accepting jobs") << qEnvironmentVariable("QUILLON_TEST_CUPS_REJECTING_QUEUE");
    QTest::addRow("no such queue") << "NoSuchZebra";
}

void TstLprService::rejectedJobIsFalse()
{
    REQUIRE_CUPS();
    QFETCH(QString, printer);
    LogSink log;
    m_log.setDestination("127.0.0.1", log.port());

    const bool printed = QCoro::waitFor(m_lpr->printData(printer, "^XA^FDx^FS^XZ"));
    QVERIFY(!printed);
    QTRY_VERIFY(!log.lines().filter(" WARNING | Cannot print on printer " + printer + ": ").isEmpty());
    // lpr's own complaint is passed on for the support team.
    QVERIFY2(log.lines().filter("WARNING").first().contains("lpr:"), qPrintable(log.lines().join('\n')));
}

void TstLprService::unrunnableJobIsAnError_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addRow("lpr not on the search path") << "no-lpr";
    QTest::addRow("job file not writable") << "no-folder";
}

void TstLprService::unrunnableJobIsAnError()
{
    QFETCH(QString, fault);
    LogSink log;
    m_log.setDestination("127.0.0.1", log.port());

    // The search path belongs to the whole process, so it is saved here and put back below before
    // the first check that could leave the function.
    const QByteArray savedPath = qgetenv("PATH");
    QTemporaryDir emptyBin;
    if (fault == "no-lpr") {
        // The folder is empty, so no lpr can be found through this path.
        qputenv("PATH", emptyBin.path().toLocal8Bit());
    } else {
        // A plain file where the lpr folder should be.
        QFile blocker(lprFolder());
        // The file is closed at the end of this block but stays on disk, so the lpr folder cannot
        // be created in its place.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }

    QString error;
    try {
        awaitTask(m_lpr->printData("Zebra1", "^XA^XZ"));
    } catch (const StationException &e) {
        // An exception of another kind leaves the text empty and fails the check below, just as a
        // normal return does.
        if (e.kind() == StationException::Kind::PrintJob)
            error = e.text();
    }
    qputenv("PATH", savedPath);

    QVERIFY2(!error.isEmpty(), "expected a print job failure, not a result");
    QTRY_VERIFY2(log.lines().filter(" INFO | " + error).size() == 1, qPrintable(log.lines().join('\n')));
    // When lpr cannot be started, a warning that names the printer is expected in addition to the
    // INFO line that both faults leave.
    if (fault == "no-lpr")
        QTRY_VERIFY(!log.lines().filter(" WARNING | Cannot print on printer Zebra1: " + error).isEmpty());
}

STATION_TEST_MAIN(TstLprService)
#include "tst_lpr_service.moc"
