// A local proxy's settings file: which members are read and how strictly, what is written back and
// what is kept, and the press drop-down's entries.
#include "await_task.h"

#include "core/data/json_parse_error.h"
#include "core/base/station_exception.h"
#include "core/settings/proxy_settings.h"
#include "core/workflow/proxy_settings_flow.h"
#include "test_main.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

namespace {

// Sets the short name alone, which is what the labels and entries compared in machineChoice are
// built from; the other members keep their defaults.
Machine machine(const QString &shortName)
{
    Machine press;
    press.shortName = shortName;
    return press;
}

// Gives a task without a result the value true, so that QVERIFY can wrap the wait for it. If the
// inner task throws, the exception leaves through co_await and true is never returned.
QCoro::Task<bool> finished(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return true;
}

// A file that cannot be opened gives an empty array. The JSON parser throws on empty input, so a
// missing file fails the test that parses this result instead of passing unnoticed.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestProxySettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A row expects either members or a failure: an empty failure text marks a file that must be
    // read. The members stand in the order in which fromJson lists them, so both lists have to
    // change together.
    void fromJson_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<QString>("failure");
        // Two groups without their outer braces, put in place of %1 in the rows that are about
        // DfeSettings.
        const QString groups = QString::fromUtf8(R"("ConnectionStrings": {"AppConfig": "cfg"}, "PapertrailSettings": {"HostName": "I12K"})");
        QTest::addRow("all members") << QString::fromUtf8(R"({%1, "DfeSettings": {"Login": "op", "Password": "pw", "PressUrl": "dfe.local:8443", "CallbackProxyUrl": "10.0.4.20:5000"}})").arg(groups)
                                     << QStringList{"cfg", "I12K", "op", "pw", "dfe.local:8443", "10.0.4.20:5000"} << QString();
        QTest::addRow("empty DfeSettings") << QString::fromUtf8(R"({%1, "DfeSettings": {}})").arg(groups)
                                           << QStringList{"cfg", "I12K", "", "", "", ""} << QString();
        // A null member and an absent one both read as empty text. That leniency stops at the
        // members: the three groups themselves still have to be there, as the next rows show.
        QTest::addRow("null members") << QString::fromUtf8(R"({"ConnectionStrings": {"AppConfig": null}, "PapertrailSettings": {}, "DfeSettings": {"Login": null}})")
                                      << QStringList{"", "", "", "", "", ""} << QString();
        QTest::addRow("no DfeSettings") << QString::fromUtf8(R"({%1})").arg(groups) << QStringList()
                                        << QString::fromUtf8(R"(group "DfeSettings" missing)");
        QTest::addRow("no ConnectionStrings")
            << QString::fromUtf8(R"({"PapertrailSettings": {}, "DfeSettings": {}})") << QStringList()
            << QString::fromUtf8(R"(group "ConnectionStrings" missing)");
        QTest::addRow("no PapertrailSettings")
            << QString::fromUtf8(R"({"ConnectionStrings": {}, "DfeSettings": {}})") << QStringList()
            << QString::fromUtf8(R"(group "PapertrailSettings" missing)");
        QTest::addRow("group not an object") << QString::fromUtf8(R"({%1, "DfeSettings": "none"})").arg(groups)
                                             << QStringList() << QString::fromUtf8(R"(group "DfeSettings" is not an object)");
        // Numbers are not converted: 8080 could be shown as text, yet the file is refused, and the
        // message names both the group and the member.
        QTest::addRow("member not a text") << QString::fromUtf8(R"({%1, "DfeSettings": {"PressUrl": 8080}})").arg(groups)
                                           << QStringList() << QString::fromUtf8(R"("DfeSettings" member "PressUrl" is not a text)");
        QTest::addRow("not an object") << QStringLiteral("[1, 2]") << QStringList()
                                       << QStringLiteral("does not hold a JSON object");
    }

    void fromJson()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, members);
        QFETCH(QString, failure);
        // Parsed outside the try block, because the rows hold well-formed JSON even where a
        // failure is expected; what is tested is how the parsed value is judged.
        const ordered_json json = ordered_json::parse(file.toStdString());
        try {
            const ProxySettings settings = ProxySettings::fromJson(json);
            // Reached only when nothing was thrown, so a row with a failure text stops here before
            // its empty member list is compared.
            QVERIFY2(failure.isEmpty(), "the file was read, a failure was expected");
            QCOMPARE((QStringList{settings.appConfig, settings.hostName, settings.login, settings.password,
                                  settings.pressUrl, settings.callbackProxyUrl}),
                     members);
        } catch (const JsonParseError &error) {
            QVERIFY2(!failure.isEmpty(), qPrintable(error.text()));
            // Looks for the expected words inside the message, so the text around them may change
            // without touching the rows.
            QVERIFY2(error.text().contains(failure), qPrintable(error.text()));
        }
    }

    void toJsonHasTheThreeGroupsInOrder()
    {
        // Only two members are set; the other four must still be written, as empty texts, and not
        // left out.
        ProxySettings settings;
        settings.hostName = QStringLiteral("UVC1");
        settings.password = QStringLiteral("pässword");
        // Comparing the dumped text makes the order part of the check. ordered_json keeps the
        // order of insertion, where plain nlohmann::json would sort the keys and put DfeSettings
        // before PapertrailSettings. The ä also has to come out as UTF-8 and not as an escape.
        QCOMPARE(settings.toJson().dump(),
                 std::string(R"({"ConnectionStrings":{"AppConfig":""},"PapertrailSettings":{"HostName":"UVC1"},)"
                             R"("DfeSettings":{"Login":"","Password":"pässword","PressUrl":"","CallbackProxyUrl":""}})"));
    }

    void writeIntoKeepsEverythingElse_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("written");
        // Known members are replaced where they stand: AppConfig stays behind Extra and turns from
        // "old" into "cfg". New ones go behind what the group already holds, so Login follows
        // Timeout. 2.0 must not shrink to 2.
        QTest::addRow("extra groups and members keep their place")
            << R"({"Logging":{"LogLevel":{"Default":"Information"}},"ConnectionStrings":{"Extra":2.0,"AppConfig":"old"},"PapertrailSettings":{"HostName":"OLD","Port":514},"DfeSettings":{"Timeout":30}})"
            << R"({"Logging":{"LogLevel":{"Default":"Information"}},"ConnectionStrings":{"Extra":2.0,"AppConfig":"cfg"},"PapertrailSettings":{"HostName":"HP1","Port":514},"DfeSettings":{"Timeout":30,"Login":"op","Password":"pw","PressUrl":"","CallbackProxyUrl":""}})";
        // DfeSettings keeps its first place because it exists; the two absent groups are appended
        // behind Kestrel, ConnectionStrings first.
        QTest::addRow("a missing group is added at the end")
            << R"({"DfeSettings":{},"Kestrel":{"Url":"*:5000"}})"
            << R"({"DfeSettings":{"Login":"op","Password":"pw","PressUrl":"","CallbackProxyUrl":""},"Kestrel":{"Url":"*:5000"},"ConnectionStrings":{"AppConfig":"cfg"},"PapertrailSettings":{"HostName":"HP1"}})";
    }

    void writeIntoKeepsEverythingElse()
    {
        QFETCH(QString, file);
        QFETCH(QString, written);
        ordered_json json = ordered_json::parse(file.toStdString());
        // pressUrl and callbackProxyUrl stay unset, which is why the expected texts hold them as
        // empty strings.
        ProxySettings settings;
        settings.appConfig = QStringLiteral("cfg");
        settings.hostName = QStringLiteral("HP1");
        settings.login = QStringLiteral("op");
        settings.password = QStringLiteral("pw");
        settings.writeInto(json);
        QCOMPARE(QString::fromStdString(json.dump()), written);
    }

    void machineChoice_data()
    {
        QTest::addColumn<QStringList>("machines");
        QTest::addColumn<QString>("hostName");
        QTest::addColumn<QStringList>("labels");
        // Index into the labels of the same row, or -1 when there is nothing to select.
        QTest::addColumn<int>("selected");
        const QStringList presses{"I12K", "HP7K", "UVC1"};
        QTest::addRow("the file's press") << presses << "HP7K" << presses << 1;
        QTest::addRow("none yet: the first is shown") << presses << "" << presses << 0;
        // The unknown name is put in front and selected, which moves the listed presses down by
        // one: I12K goes from index 0 to 1.
        QTest::addRow("a press the service does not list")
            << presses << "OLD9" << QStringList{"OLD9 (not in list)", "I12K", "HP7K", "UVC1"} << 0;
        QTest::addRow("no presses") << QStringList() << "" << QStringList() << -1;
        QTest::addRow("no presses, one in the file") << QStringList() << "I12K" << QStringList{"I12K (not in list)"} << 0;
    }

    void machineChoice()
    {
        QFETCH(QStringList, machines);
        QFETCH(QString, hostName);
        QFETCH(QStringList, labels);
        QFETCH(int, selected);
        QList<Machine> presses;
        for (const QString &shortName : machines)
            presses << machine(shortName);
        const ProxySettingsFlow::MachineChoice choice = ProxySettingsFlow::machineChoice(presses, hostName);
        QStringList shown;
        for (const ProxySettingsFlow::MachineEntry &entry : choice.entries)
            shown << entry.label;
        // These two comparisons leave the test when they fail, so the at() call below runs only
        // with an index the row vouches for. The row with -1 has an empty host name and skips it.
        QCOMPARE(shown, labels);
        QCOMPARE(choice.selected, selected);
        // An entry that is not in the list keeps the file's value when chosen.
        if (!hostName.isEmpty())
            QCOMPARE(choice.entries.at(choice.selected).shortName, hostName);
    }

    void loginIsForHpPresses_data()
    {
        QTest::addColumn<QString>("shortName");
        QTest::addColumn<bool>("showsLogin");
        QTest::addRow("HP first") << "HP7K" << true;
        // The letters HP count anywhere in the short name, not just at its start, and case
        // matters: "hp7k" does not match.
        QTest::addRow("HP inside") << "LV-HP-2" << true;
        QTest::addRow("lower case") << "hp7k" << false;
        QTest::addRow("other press") << "I12K" << false;
        QTest::addRow("none") << "" << false;
    }

    void loginIsForHpPresses()
    {
        QFETCH(QString, shortName);
        QFETCH(bool, showsLogin);
        QCOMPARE(ProxySettingsFlow::showsLogin(shortName), showsLogin);
    }

    void fileIsReadAndWrittenBack()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("appsettings.Production.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"ConnectionStrings":{"AppConfig":"cfg"},"PapertrailSettings":{"HostName":"Presse-é"},"DfeSettings":{},"Logging":{"Level":2}})");
        // Closing flushes the buffered bytes, so that the read below finds the whole file.
        file.close();

        ProxySettingsFlow::SettingsFile read = awaitTask(ProxySettingsFlow::read(path));
        QCOMPARE(read.settings.hostName, QStringLiteral("Presse-é"));
        read.settings.pressUrl = QStringLiteral("dfe.local:8443");
        // The object from the read goes back in with the changed settings: Logging is no member of
        // ProxySettings and would be lost if the file were built from the settings alone.
        QVERIFY(awaitTask(finished(ProxySettingsFlow::write(path, read.object, read.settings))));
        // Parsing and dumping again removes line breaks and indentation, so the comparison covers
        // content and order but not layout.
        const ordered_json written = ordered_json::parse(readAll(path).toStdString());
        QCOMPARE(written.dump(),
                 std::string(R"({"ConnectionStrings":{"AppConfig":"cfg"},"PapertrailSettings":{"HostName":"Presse-é"},)"
                             R"("DfeSettings":{"Login":"","Password":"","PressUrl":"dfe.local:8443","CallbackProxyUrl":""},"Logging":{"Level":2}})"));
        // Nothing is left beside the file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"appsettings.Production.json"});
    }

    void unreadableFileFailsWithItsCause_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("failure");
        // Empty content stands for no file at all: the test then skips creating it.
        QTest::addRow("missing") << QByteArray() << "Cannot read";
        QTest::addRow("not JSON") << QByteArray("{\"ConnectionStrings\": ") << "is not valid JSON";
        // The byte 0xFF cannot occur in UTF-8, so this text fails although its JSON structure is
        // complete.
        QTest::addRow("not UTF-8") << QByteArray("{\"a\": \"\xff\"}") << "is not valid JSON";
    }

    void unreadableFileFailsWithItsCause()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, failure);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("appsettings.Production.json"));
        if (!content.isEmpty()) {
            // The file object lives in this block only; its destructor closes the file and flushes
            // it before the read starts.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        try {
            awaitTask(ProxySettingsFlow::read(path));
            QFAIL("the file was read");
        } catch (const StationException &error) {
            QVERIFY2(error.text().contains(failure), qPrintable(error.text()));
            // The path must be in the message too, so that the user can tell which file is meant.
            QVERIFY2(error.text().contains(path), qPrintable(error.text()));
        }
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included at
// its end.
STATION_TEST_GUILESS_MAIN(TestProxySettings)
#include "tst_proxy_settings.moc"
