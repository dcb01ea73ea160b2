/*
 * Checks the station's settings from the deployment file to the running station, and the remote
 * log that those settings direct. Configurations are made by altering the example file, written to
 * a temporary directory and read back through DeploymentConfig::loadFile, so parsing, defaults and
 * error messages are tested together. Several tests then build a Station from the result to see
 * the values arrive where they are used. The log tests send lines over local connections to a
 * LogListener. One log client and one directory are shared by the tests, so a test that depends on
 * the client's names sets them itself.
 */
#include "log_listener.h"
#include "core/network/paper_trail_client.h"
#include "core/settings/app_settings.h"
#include "core/settings/deployment_config.h"
#include "core/settings/station_preferences.h"
#include "core/platform/platform.h"
#include "core/station/station.h"
#include "test_main.h"

#include <QDateTime>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

class TestSettingsAndLog : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object and is removed with it. Files written again under the same
    // name replace the earlier ones, so the rows of a table can share a name.
    QTemporaryDir m_dir;
    // Shared by the log tests; names set in one test are still there in the next.
    PaperTrailClient m_log;

    // Returns the path of the written file. The QFile goes out of scope on return, which closes it
    // and writes out its buffer before the caller loads the path.
    QString writeConfig(const QString &name, const QByteArray &content)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return path;
    }

    static QByteArray exampleConfig()
    {
        QFile file(QStringLiteral(STATION_SOURCE_DIR "/config/deployment.example.json"));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

private Q_SLOTS:
    // The digits are year, month, day, hour, minute and milliseconds: 14 December 2026,
    // 14:05:07.042 gives 26 12 14 02 05 042. The seconds are left out, and midnight and noon are
    // both written as 12, so 00:30 and 12:30 on one day look alike.
    void appIdUsesTwelveHourClockWithoutSeconds_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("appId");
        QTest::addRow("afternoon") << QDateTime(QDate(2026, 12, 14), QTime(14, 5, 7, 42)) << "2612140205042";
        QTest::addRow("midnight") << QDateTime(QDate(2026, 1, 2), QTime(0, 30, 59, 999)) << "2601021230999";
        QTest::addRow("noon") << QDateTime(QDate(2026, 1, 2), QTime(12, 0, 0, 0)) << "2601021200000";
    }
    void appIdUsesTwelveHourClockWithoutSeconds()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, appId);
        QCOMPARE(makeAppId(time), appId);
        // Five fields of two digits and one of three make 13; this holds only while every field is
        // padded with zeros.
        QCOMPARE(makeAppId(time).size(), 13);
    }

    void freshSettingsHaveTwentyKeysInOrder()
    {
        // The ordered JSON type keeps keys as they were inserted; the plain one would sort them
        // and the order could not be checked.
        const ordered_json json = AppSettings{}.toJson();
        QStringList keys;
        for (const auto &item : json.items())
            keys << QString::fromStdString(item.key());
        QCOMPARE(keys, QStringList({"appId", "appName", "version", "defaultLocation", "company", "userEmail",
                                    "rabbit", "printer", "awsS3", "hobbin", "sableway", "microsoftAad", "quillon",
                                    "ormond", "kelvane", "varrick", "dravo", "wexley", "barcodeScanner",
                                    "testersEmails"}));
        // Comparing the compact dump checks the names, order and values of a group at once. The
        // std::string is needed because QCOMPARE wants the same type on both sides.
        QCOMPARE(json["barcodeScanner"].dump(), std::string(R"({"prefix":"=::=","postfix":":==:"})"));
        QCOMPARE(json["testersEmails"].dump(), std::string("[]"));
        // An empty map must still be written as an object, not as null.
        QCOMPARE(json["quillon"].dump(), std::string(R"({"hostByLocation":{}})"));
        QCOMPARE(json["kelvane"].dump(), std::string(R"({"host":""})"));
        QCOMPARE(json["rabbit"].dump(),
                 std::string(R"({"host":"","virtualHost":"","exchange":"","username":"","password":""})"));
    }

    // What the station changes while it runs lands in the settings record (its JSON form included),
    // and a setter says which preference changed only when it did.
    void preferencesChangeTheRecordAndSayWhat()
    {
        using Preference = StationPreferences::Preference;
        AppSettings settings;
        // The preferences work on the record passed in and keep no separate copy; that is why
        // settings.toJson() further down shows the changes. The record has to outlive them.
        StationPreferences preferences(settings);
        QSignalSpy changes(&preferences, &StationPreferences::changed);

        preferences.setPrinterName(QStringLiteral("Zebra1"));
        preferences.setPrinterName(QStringLiteral("Zebra1"));
        preferences.setPrinter(PrinterSettings{QStringLiteral("Office"), QStringLiteral("2612140205042")});
        preferences.setLocation(QStringLiteral("KY2"));
        preferences.setLocation(QStringLiteral("KY2"));
        // A volume above the range is limited to 100, so this call is a change from 60 to 100 and
        // the next one, with 100, is none.
        preferences.setScanVolume(250);
        preferences.setScanVolume(100);
        // The tones are already on by default, so this emits nothing. In all, eight calls give
        // four signals.
        preferences.setScanTonesEnabled(true);

        QList<Preference> named;
        // Each recorded signal is a list of its arguments, and the first is the preference that
        // changed; as_const keeps the loop from detaching the spy's list.
        for (const QList<QVariant> &change : std::as_const(changes))
            named << change.first().value<Preference>();
        QCOMPARE(named, (QList<Preference>{Preference::printer, Preference::printer, Preference::location,
                                           Preference::scanTones}));
        QCOMPARE(preferences.scanTones().volume, 100);
        const ordered_json json = settings.toJson();
        QCOMPARE(json["printer"].dump(), std::string(R"({"name":"Office","appIdForPrint":"2612140205042"})"));
        QCOMPARE(json["defaultLocation"].dump(), std::string(R"("KY2")"));

        // A printer that refused a job is forgotten; whose it was stays for the next printer code.
        preferences.forgetPrinter();
        QCOMPARE(settings.printer.name, QString());
        QCOMPARE(settings.printer.appIdForPrint, QStringLiteral("2612140205042"));
        // Four signals from the setters and one from forgetPrinter().
        QCOMPARE(changes.size(), 5);
    }

    void exampleDeploymentConfigLoads()
    {
        const DeploymentConfig config = DeploymentConfig::loadFile(writeConfig("ok.json", exampleConfig()));
        QVERIFY2(config.isLoaded(), qPrintable(config.error));
        QCOMPARE(config.quillonHostByLocation.size(), 6);
        QCOMPARE(config.sablewayClients.value("DE").apiClientName, QStringLiteral("client-de"));
        QCOMPARE(config.rabbitPort, 5672);
        QCOMPARE(config.paperTrailPort, quint16(12345));
    }

    // Each row makes one textual replacement in the example file and names the part of the message
    // it must lead to. Keys are reported with their full path, such as "wexley.clientSecret".
    void brokenDeploymentConfigNamesFileAndKeyButNoSecret_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QString>("expected");
        // Without its quotes the key is a bare word, so the file already fails at parsing, before
        // any key is looked at.
        QTest::addRow("invalid json") << QByteArray("\"paperTrail\"") << QByteArray("paperTrail") << "not valid JSON";
        QTest::addRow("missing key") << QByteArray("\"clientSecret\"") << QByteArray("\"clientSecretX\"")
                                     << "missing key \"wexley.clientSecret\"";
        QTest::addRow("mistyped key") << QByteArray("\"port\": 12345") << QByteArray("\"port\": \"12345\"")
                                      << "key \"paperTrail.port\" must be a port number";
        QTest::addRow("missing location") << QByteArray("\"KY2\": \"https") << QByteArray("\"KY3\": \"https")
                                          << "missing key \"quillon.hostByLocation.KY2\"";
        // The replacement leaves the JSON valid: "dravo" becomes a list, and its former content
        // moves to a new key "x". The error therefore comes from the type check and not from the
        // parser.
        QTest::addRow("mistyped group") << QByteArray("\"dravo\": {") << QByteArray("\"dravo\": [1], \"x\": {")
                                        << "key \"dravo\" must be an object";
    }
    void brokenDeploymentConfigNamesFileAndKeyButNoSecret()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QString, expected);
        QByteArray content = exampleConfig();
        // If the example file no longer held this text, the replacement would do nothing and the
        // row would test an intact file; this check names that cause directly.
        QVERIFY(content.contains(from));
        content.replace(from, to);
        const QString path = writeConfig(QStringLiteral("broken.json"), content);
        const DeploymentConfig config = DeploymentConfig::loadFile(path);
        QVERIFY(!config.isLoaded());
        QVERIFY2(config.error.contains(path), qPrintable(config.error));
        QVERIFY2(config.error.contains(expected), qPrintable(config.error));
        // A message may name the file and the key but must not quote values from the file, as it
        // can end up on a screen or in a log.
        QVERIFY(!config.error.contains(QStringLiteral("<16-character")));
    }

    // The scanners' keys are optional: each left out keeps its default, each given is checked.
    void barcodeScannerFromTheDeployment_data()
    {
        QTest::addColumn<QByteArray>("scanner"); // the "barcodeScanner" value; empty: left out
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("postfix");
        QTest::addColumn<QString>("suffixes");
        QTest::addColumn<int>("maxKeyGapMs");
        QTest::addColumn<QString>("error");
        QTest::addRow("left out") << QByteArray() << "=::=" << ":==:" << "\r\n\t" << 50 << "";
        QTest::addRow("empty") << QByteArray("{}") << "=::=" << ":==:" << "\r\n\t" << 50 << "";
        using json = nlohmann::ordered_json;
        // Builds the JSON from values so that dump() escapes control characters such as CR and
        // Tab, which may not stand raw inside a JSON string.
        const auto text = [](const json &value) { return QByteArray::fromStdString(value.dump()); };
        // An empty prefix is a valid choice and must stay empty instead of falling back to "=::=".
        // The explicit json::array is there because a brace list with one element is ambiguous.
        QTest::addRow("every key")
            << text({{"prefix", ""}, {"postfix", "#"}, {"suffixes", json::array({"\t"})}, {"maxKeyGapMs", 80}}) << ""
            << "#" << "\t" << 80 << "";
        // CR and LF as two entries would be fine; joined in one string they are refused, since
        // each suffix is a single character. The zeros and empty texts on the error rows are not
        // compared.
        QTest::addRow("suffix of two characters") << text({{"suffixes", json::array({"\r\n"})}}) << "" << "" << "" << 0
                                                  << "key \"barcodeScanner.suffixes\" must be a list of one-character";
        QTest::addRow("no suffix at all") << QByteArray(R"({"suffixes":[]})") << "" << "" << "" << 0
                                          << "key \"barcodeScanner.suffixes\"";
        // One above the largest allowed gap of 150 ms.
        QTest::addRow("gap longer than a stall") << QByteArray(R"({"maxKeyGapMs":151})") << "" << "" << "" << 0
                                                 << "key \"barcodeScanner.maxKeyGapMs\" must be a whole number from 1 to 150";
        QTest::addRow("prefix not a text") << QByteArray(R"({"prefix":5})") << "" << "" << "" << 0
                                           << "key \"barcodeScanner.prefix\" must be a text";
    }
    void barcodeScannerFromTheDeployment()
    {
        QFETCH(QByteArray, scanner);
        QFETCH(QString, prefix);
        QFETCH(QString, postfix);
        QFETCH(QString, suffixes);
        QFETCH(int, maxKeyGapMs);
        QFETCH(QString, error);
        auto json = nlohmann::ordered_json::parse(exampleConfig().toStdString());
        // Removes the example's own scanner settings, so a row that leaves the key out really
        // tests the defaults.
        json.erase("barcodeScanner");
        if (!scanner.isEmpty())
            json["barcodeScanner"] = nlohmann::ordered_json::parse(scanner.toStdString());
        const DeploymentConfig config =
            DeploymentConfig::loadFile(writeConfig(QStringLiteral("scanner.json"), QByteArray::fromStdString(json.dump())));
        // A refused file has no values to compare, so the error rows end here.
        if (!error.isEmpty()) {
            QVERIFY2(config.error.contains(error), qPrintable(config.error));
            return;
        }
        QVERIFY2(config.isLoaded(), qPrintable(config.error));
        // The station's key stream reads them from its settings.
        Station station(config);
        const BarcodeScannerSettings &settings = station.appSettings().barcodeScanner;
        QCOMPARE(settings.prefix, prefix);
        QCOMPARE(settings.postfix, postfix);
        // The list from the file is kept as one string in which each character is a suffix: CR, LF
        // and Tab become "\r\n\t".
        QCOMPARE(settings.suffixes, suffixes);
        QCOMPARE(settings.maxKeyGapMs, maxKeyGapMs);
    }

    void missingDeploymentConfigIsAClearMessage()
    {
        const DeploymentConfig config = DeploymentConfig::loadFile(m_dir.filePath("absent.json"));
        QVERIFY(!config.isLoaded());
        QVERIFY(config.error.startsWith(QStringLiteral("Cannot read the deployment configuration")));
    }

    void logLineFormat()
    {
        m_log.setSystemName(QStringLiteral("quillon-station"));
        m_log.setProgramName(QStringLiteral("lv-op@example.com"));
        // A CR LF pair and a lone LF each become one space, so a message always stays on one line;
        // the only line break left is the CR LF at the end.
        const QString line =
            QString::fromUtf8(m_log.formatLine(QStringLiteral("one\r\ntwo\nthree"), QStringLiteral("WARNING")));
        const QRegularExpression pattern(QStringLiteral(
            R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d quillon-station lv-op@example.com WARNING \| one two three\r\n$)"));
        QVERIFY2(pattern.match(line).hasMatch(), qPrintable(line));
    }

    void linesReachARealListenerEachOnItsOwnConnection()
    {
        LogListener listener(m_log);
        // The names set by logLineFormat would still be on the shared client. Empty ones leave
        // only spaces before the level, which the check in the loop below looks for.
        m_log.setSystemName(QString());
        m_log.setProgramName(QString());
        m_log.sendInfoMessageToPaperTrail(QStringLiteral("first"));
        m_log.sendWarningMessageToPaperTrail(QStringLiteral("second äö"));
        // Delivery needs the event loop, so the comparison is repeated while events are processed
        // until both lines have come or the time runs out.
        QTRY_COMPARE(listener.lines().size(), 2);
        // Looked up by content and not by position: over separate connections the two lines may
        // arrive in either order.
        QVERIFY(listener.messages().contains(QStringLiteral("first")));
        QVERIFY(listener.messages().contains(QStringLiteral("second äö")));
        for (const QString &line : listener.lines())
            QVERIFY(line.contains(QStringLiteral("  INFO | ")) || line.contains(QStringLiteral("  WARNING | ")));
    }

    void configurationIsNotLoadedUntilItIs()
    {
        const DeploymentConfig config;
        QVERIFY(!config.isLoaded());
        // A configuration that was never read already carries an error text, so whoever shows it
        // needs no special case for a file not yet loaded.
        QVERIFY(!config.error.isEmpty());
        // A station made before the file was read knows it has no deployment values.
        const Station station{DeploymentConfig{}};
        QVERIFY(!station.deploymentConfig().isLoaded());
    }

    void stationLogsWhereItsConfigurationSays()
    {
        // Two listening ports; the listeners' own scratch logs are not the station's.
        PaperTrailClient firstScratch, secondScratch;
        LogListener first(firstScratch), second(secondScratch);

        DeploymentConfig config;
        // Only the log's host and port are filled in; the configuration need not come from a file
        // for the station to use them.
        config.paperTrailHost = QStringLiteral("127.0.0.1");
        config.paperTrailPort = first.port();
        Station station(config);
        station.paperTrail().sendInfoMessageToPaperTrail(QStringLiteral("to the first"));
        // Waiting here makes sure the first line has arrived before the destination changes.
        QVERIFY(first.waitForMessage(QStringLiteral("to the first")));

        // A new configuration moves the remote log with it.
        config.paperTrailPort = second.port();
        station.setDeploymentConfig(config);
        QCOMPARE(station.deploymentConfig().paperTrailPort, second.port());
        station.paperTrail().sendInfoMessageToPaperTrail(QStringLiteral("to the second"));
        QVERIFY(second.waitForMessage(QStringLiteral("to the second")));
        // The first listener has still heard only its own line, so the move replaced the
        // destination and did not add a second one.
        QCOMPARE(first.messages(), QStringList{QStringLiteral("to the first")});

        // No host: the line is dropped, nothing arrives anywhere.
        config.paperTrailHost.clear();
        station.setDeploymentConfig(config);
        station.paperTrail().sendInfoMessageToPaperTrail(QStringLiteral("to nobody"));
        // Sets the destination directly, past the configuration, so that a later line can arrive.
        // The marker then bounds the wait: a line held back for the next destination, instead of
        // dropped, would have a way to reach the second listener too.
        station.paperTrail().setDestination(QStringLiteral("127.0.0.1"), second.port());
        station.paperTrail().sendInfoMessageToPaperTrail(QStringLiteral("marker"));
        QVERIFY(second.waitForMessage(QStringLiteral("marker")));
        // filter() keeps every message containing the text, so an empty list means the dropped
        // line did not come through even as part of another.
        QCOMPARE(second.messages().filter(QStringLiteral("to nobody")), QStringList{});
        QCOMPARE(first.messages(), QStringList{QStringLiteral("to the first")});
    }
};

STATION_TEST_GUILESS_MAIN(TestSettingsAndLog)
#include "tst_settings_and_log.moc"
