// The station's command line as whoever deploys a station meets it: the installed program run
// with --help, --version and --check-config against the site simulator and the private broker.

#include "site_sim.h"
#include "test_broker.h"

#include "core/settings/deployment_config.h"
#include "core/station/config_check.h"
#include "core/station/station.h"
#include "test_main.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <nlohmann/json.hpp>

using ordered_json = nlohmann::ordered_json;

namespace {

// The result of one finished run of the station. The exit code stays -1 if the process timed out,
// failed to start or crashed, so a comparison with the expected 0 or 1 fails in those cases too.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
    // Empty parts are skipped, so the newline that ends the output does not count as one more
    // line.
    QStringList lines() const { return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
    // The pattern needs one space after the word, so it also matches the two-space "FAILED  "
    // prefix that checkConfig() requires.
    QStringList failedLines() const { return lines().filter(QRegularExpression(QStringLiteral("^FAILED "))); }
};

// Runs the installed binary and blocks until it ends, for at most two minutes. Standard output and
// standard error are kept apart because the tests make different demands of each. Without an `env`
// argument the station inherits the environment of the test run.
Run runStation(const QStringList &arguments, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(QUILLON_STATION_BINARY), arguments);
    Run run;
    if (!process.waitForFinished(120'000)) {
        process.kill();
        // Waits for the killed process to be gone before the QProcess is destroyed.
        process.waitForFinished();
        run.err = QStringLiteral("the station did not finish");
        return run;
    }
    // The exit code means nothing after a crash, so a crash is reported as -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

/// Every secret a deployment configuration holds (what --check-config must never print).
QStringList secretsOf(const ordered_json &config)
{
    QStringList secrets;
    // Throws if the value is not a string, so a secret of another type ends the test instead of
    // being left out of the search.
    const auto add = [&](const ordered_json &value) { secrets.append(QString::fromStdString(value.get<std::string>())); };
    // The configuration is const here, so operator[] cannot add a missing key: every key read
    // below must be present. Rows may replace these values but must not remove them.
    add(config["wexley"]["clientSecret"]);
    add(config["wexley"]["userPassword"]);
    add(config["rabbit"]["password"]);
    add(config["awsS3"]["accessKey"]);
    add(config["awsS3"]["secretKey"]);
    // The clients are an object keyed by location, such as "DE"; the loop visits its values.
    for (const auto &client : config["sableway"]["clients"])
        add(client["apiKey"]);
    return secrets;
}

using Change = std::function<void(ordered_json &)>;

} // namespace

// The simulator and the broker connection are set up once, and the configuration the simulator
// wrote becomes the baseline. Most tests copy that baseline, change the copy, write it to the
// temporary folder and judge the station only by its exit code and output. lineHidesSecrets()
// instead calls ConfigCheck inside the test process, because it has to choose the text that a
// service is supposed to have answered.
class TestCommandLine : public QObject
{
    Q_OBJECT

private:
    // Why the tests cannot run, or empty when the set-up succeeded. initTestCase() sets it and
    // init() turns it into a failure of each test.
    QString m_problem;
    SiteSim m_sim;
    QTemporaryDir m_dir;
    // The baseline configuration. Tests change copies of it, so no row sees the change of an
    // earlier one.
    ordered_json m_config;
    // Filled in by initTestCase(), which Qt Test runs before the data functions, so the rows of
    // checkConfig_data() can already put it in their expected text.
    quint16 m_closedPort = 0;

    // Returns the path of the written file, or an empty string if it cannot be opened. An existing
    // file of that name is overwritten. The file is closed on return, so a station started
    // afterwards reads it whole.
    QString writeConfig(const ordered_json &config, const QString &name)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(QByteArray::fromStdString(config.dump(2)));
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_problem = TestBroker::unavailableReason();
        if (!m_problem.isEmpty())
            return;
        // The broker has to be known to be available first, since the simulator is started with
        // its settings.
        m_problem = m_sim.start(SiteSim::brokerArguments(TestBroker::rabbitSettings(QString()), QStringLiteral("/")));
        if (!m_problem.isEmpty())
            return;
        QFile file(m_sim.configPath());
        if (!file.open(QIODevice::ReadOnly)) {
            m_problem = QStringLiteral("the simulator wrote no deployment configuration");
            return;
        }
        m_config = ordered_json::parse(file.readAll().toStdString());
        // A port that was just free and is closed again: nothing answers there.
        QTcpServer probe;
        // No port is given, so the system picks a free one; the probe stops listening when it goes
        // out of scope at the end of this function.
        probe.listen(QHostAddress::LocalHost);
        m_closedPort = probe.serverPort();
    }

    void init()
    {
        // A failure in init() keeps Qt Test from running the test function, so no test works with
        // an empty baseline.
        if (!m_problem.isEmpty())
            QFAIL(qPrintable(m_problem));
    }

    void helpAndVersion()
    {
        // No window system is needed for either: they answer over ssh and in a package check.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both variables are removed so that a platform or display inherited from the test run
        // cannot hide a need for one.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));

        const Run version = runStation({QStringLiteral("--version")}, env);
        QCOMPARE(version.exitCode, 0);
        // Three numeric parts are required: "quillon-station 1.4.0" and a newline match,
        // "quillon-station 1.4" does not.
        QVERIFY2(QRegularExpression(QStringLiteral("^quillon-station \\d+\\.\\d+\\.\\d+\\n$")).match(version.out).hasMatch(),
                 qPrintable(version.out));

        const Run help = runStation({QStringLiteral("--help")}, env);
        QCOMPARE(help.exitCode, 0);
        for (const char *option : {"--config <FILE>", "--check-config", "--version", "--full-screen"})
            QVERIFY2(help.out.contains(QLatin1String(option)), option);

        // The unknown option comes with a valid one: the command line must be refused as a whole,
        // with the option named on standard error and no check line on standard output.
        const Run unknown = runStation({QStringLiteral("--check-config"), QStringLiteral("--colour")}, env);
        QVERIFY(unknown.exitCode != 0);
        QVERIFY2(unknown.err.contains(QStringLiteral("colour")), qPrintable(unknown.err));
        QVERIFY(unknown.out.isEmpty());
    }

    void checkConfig_data()
    {
        // Each row carries a function that edits its own copy of the baseline, so a row states
        // only what differs from a working deployment.
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("failing"); // names the one check that fails; "" when all pass

        QTest::addRow("as the simulator deploys it") << Change([](ordered_json &) {}) << QString();
        QTest::addRow("wrong S3 secret key")
            << Change([](ordered_json &c) { c["awsS3"]["secretKey"] = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"; })
            << QStringLiteral("Cannot list the programs in bucket quillon-stations: the program store answered 403");
        QTest::addRow("wrong broker password")
            << Change([](ordered_json &c) { c["rabbit"]["password"] = "not-the-password"; })
            << QStringLiteral("FAILED  message bus ");
        QTest::addRow("unreachable order-management host")
            << Change([this](ordered_json &c) {
                   c["quillon"]["hostByLocation"]["QTX"] = "http://127.0.0.1:" + std::to_string(m_closedPort) + "/quillon/qtx";
               })
            << QStringLiteral("FAILED  order management QTX at http://127.0.0.1:%1/quillon/qtx").arg(m_closedPort);
        // Only the DE client gets a wrong key. The expected text names that location, so a failure
        // reported for another client does not satisfy the row.
        QTest::addRow("refused print-provider key")
            << Change([](ordered_json &c) { c["sableway"]["clients"]["DE"]["apiKey"] = "0123456789abcdef"; })
            << QStringLiteral(" of DE: ");
        QTest::addRow("unreachable log destination")
            << Change([this](ordered_json &c) { c["paperTrail"]["port"] = m_closedPort; })
            << QStringLiteral("FAILED  remote log at 127.0.0.1:%1").arg(m_closedPort);
    }

    void checkConfig()
    {
        QFETCH(Change, change);
        QFETCH(QString, failing);
        ordered_json config = m_config;
        change(config);
        const QString path = writeConfig(config, QStringLiteral("deployment.json"));
        QVERIFY(!path.isEmpty());

        const Run run = runStation({QStringLiteral("--check-config"), QStringLiteral("--config"), path});
        const QStringList lines = run.lines();
        // The configuration itself, six sites, identity, bus, store, log, six print-provider clients.
        QCOMPARE(lines.size(), 17);
        QVERIFY2(lines.first().startsWith(QStringLiteral("ok      configuration ") + path), qPrintable(run.out));
        // Both prefixes are eight characters wide, "ok" with six spaces and "FAILED" with two,
        // which lines up the text after them.
        for (const QString &line : lines)
            QVERIFY2(line.startsWith(QStringLiteral("ok      ")) || line.startsWith(QStringLiteral("FAILED  ")), qPrintable(line));
        // The secrets come from the changed configuration, so a wrong password or key set by the
        // row is searched for too, in both output streams.
        for (const QString &secret : secretsOf(config))
            QVERIFY2(!run.out.contains(secret) && !run.err.contains(secret), qPrintable(QStringLiteral("a secret was printed:\n") + run.out));

        if (failing.isEmpty()) {
            QVERIFY2(run.failedLines().isEmpty(), qPrintable(run.out));
            QCOMPARE(run.exitCode, 0);
            return;
        }
        const QStringList failed = run.failedLines();
        // Exactly one line may fail: a fault in one service must not be reported against another.
        QVERIFY2(failed.size() == 1, qPrintable(run.out));
        QVERIFY2(failed.first().contains(failing), qPrintable(failed.first()));
        QCOMPARE(run.exitCode, 1);
    }

    void configFromEnvironmentAndCommandLine()
    {
        const QString good = writeConfig(m_config, QStringLiteral("good.json"));
        ordered_json incomplete = m_config;
        // The key is removed, not emptied, so this is the case of a missing setting.
        incomplete["rabbit"].erase("password");
        const QString broken = writeConfig(incomplete, QStringLiteral("broken.json"));

        // QUILLON_STATION_CONFIG alone is read; a key missing there is named, and nothing else is tried.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUILLON_STATION_CONFIG"), broken);
        const Run fromEnv = runStation({QStringLiteral("--check-config")}, env);
        QCOMPARE(fromEnv.exitCode, 1);
        // One line instead of 17: with an incomplete configuration no service is checked.
        QCOMPARE(fromEnv.lines().size(), 1);
        QVERIFY2(fromEnv.out.startsWith(QStringLiteral("FAILED  configuration ") + broken), qPrintable(fromEnv.out));
        QVERIFY2(fromEnv.out.contains(QStringLiteral("\"rabbit.password\"")), qPrintable(fromEnv.out));

        // --config wins over the environment.
        const Run fromOption = runStation({QStringLiteral("--check-config"), QStringLiteral("--config"), good}, env);
        // The environment still points at the broken file, so exit code 0 shows that the file
        // given by --config was used.
        QVERIFY2(fromOption.exitCode == 0, qPrintable(fromOption.out));
    }

    void lineHidesSecrets()
    {
        // A service may quote what it was sent; the printed line must not pass that on.
        DeploymentConfig config = DeploymentConfig::loadFile(m_sim.configPath());
        QVERIFY2(config.isLoaded(), qPrintable(config.error));
        const QString key = config.s3SecretKey;
        const QString password = config.rabbitPassword;
        Station station(config);
        const ConfigCheck check(station);
        // The second field is the problem text. As it is not empty, the line starts with "FAILED"
        // and the text follows the name after a colon.
        const QString line = check.line({QStringLiteral("program store"),
                                         QStringLiteral("refused key %1 and password %2").arg(key, password)});
        // Each secret becomes three asterisks whatever its length, and the words around it stay
        // readable.
        QCOMPARE(line, QStringLiteral("FAILED  program store: refused key *** and password ***"));
        // Every site's print-provider key, as the print provider may quote it back.
        QStringList apiKeys;
        for (const SablewayClient &client : std::as_const(config.sablewayClients))
            apiKeys << client.apiKey;
        // Fixes the number of keys, so that the six masks expected below stand for one client
        // each.
        QCOMPARE(apiKeys.size(), 6);
        const QString providerLine = check.line({QStringLiteral("print provider"), apiKeys.join(QLatin1Char(' '))});
        QCOMPARE(providerLine, QStringLiteral("FAILED  print provider: *** *** *** *** *** ***"));
    }
};

STATION_TEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
