// The JSON editor and the proxy settings pages: documents passed through unchanged but for the edits,
// files that cannot be read or written, the press drop-down against the simulator's press-basket
// service, and a proxy installed from the program store configured end to end.
#include "json_files.h"
#include "screenshot.h"
#include "site_sim.h"
#include "station_window.h"

#include "ui/apps/app_tile.h"
#include "ui/apps/apps_page.h"
#include "ui/settings/json_editor_page.h"
#include "ui/settings/json_tree_model.h"
#include "ui/settings/proxy_settings_page.h"
#include "ui/shell/app_bar.h"
#include "ui/shell/navigator.h"
#include "test_main.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <nlohmann/json.hpp>

namespace {

using namespace JsonFiles;

// Setting the index from code makes QComboBox emit currentIndexChanged but not activated, which Qt
// reserves for a choice by the user, so activated is emitted by hand. The index is set first so
// that a slot reading the box during the signal already sees the new entry.
void choose(QComboBox *box, int index)
{
    // As a tap on an entry of the opened list does.
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}

// Builds a settings file with the three groups the page needs plus "Logging", which it does not
// edit, so that a test can check the extra group survives a save. dfe goes in as raw JSON and must
// be a valid value; hostName goes between quotes and is not escaped. proxyFile("UVC1") gives
// "HostName":"UVC1" and "DfeSettings":{}.
QString proxyFile(const QString &hostName, const QString &dfe = QStringLiteral("{}"))
{
    // Both values go into one arg() call, which fills the placeholders in a single pass: a "%2"
    // inside hostName would not be replaced by dfe, as it would with chained calls.
    return QString::fromUtf8(R"({"ConnectionStrings":{"AppConfig":"Endpoint=cfg"},"PapertrailSettings":{"HostName":"%1"},"DfeSettings":%2,"Logging":{"LogLevel":{"Default":"Information"}}})")
        .arg(hostName, dfe);
}

} // namespace

// The tests share one simulated site, which init() prepares anew before each test or data row. A
// typical test writes a file into its own temporary folder, opens a page on it in a StationWindow,
// works the page's widgets, waits for the result that shows the page has finished, and then
// compares the file on disk. Functions ending in _data supply the rows for the test of the same
// name.
class TestSettingsPages : public QObject
{
    Q_OBJECT

private:
    // Must stay declared before m_sim, which refers to a part of it: members are initialised in
    // the order of their declaration.
    PageSite m_site;
    SiteSim &m_sim = m_site.sim;
    // Lasts as long as the test object, since HOME points at it for the whole run; the folder is
    // deleted with the object.
    QTemporaryDir m_home;

    // QVERIFY leaves the enclosing function without a value, so it cannot be used in a helper that
    // returns a pointer. Callers check the page themselves before using it.
    JsonEditorPage *openEditor(StationWindow &station, const QString &path)
    {
        station.open(QStringLiteral("jsonEditorPage"), path);
        return PageSite::loaded<JsonEditorPage>(station);
    }

    ProxySettingsPage *openProxySettings(StationWindow &station, const QString &path)
    {
        return m_site.open<ProxySettingsPage>(station, QStringLiteral("proxySettingsPage"), path);
    }

    // The entries as the operator reads them, top to bottom, so a comparison covers their order as
    // well as any entry the page adds itself.
    QStringList machineEntries(ProxySettingsPage *page)
    {
        QStringList entries;
        for (int index = 0; index < page->machineBox()->count(); ++index)
            entries << page->machineBox()->itemText(index);
        return entries;
    }

    // Keeps the recorded GET requests that contain "/machines" anywhere. A test that expects an
    // empty list relies on the record starting afresh for each test, because other tests here do
    // load the presses.
    QStringList machineRequests() { return m_sim.serviceRequests(QStringLiteral("GET")).filter(QStringLiteral("/machines")); }

private Q_SLOTS:
    // Runs once, ahead of the first init(). HOME is set before the site starts and before any
    // window exists, so whatever looks up the home folder later finds the temporary one.
    void initTestCase()
    {
        // Programs from the store land below HOME: keep them in a folder of this run.
        qputenv("HOME", m_home.path().toLocal8Bit());
        m_site.start();
    }

    // A failure here makes Qt Test skip the body of the test, so the message names the site's
    // problem instead of a page that did not load.
    void init()
    {
        if (const QString problem = m_site.prepare(); !problem.isEmpty())
            QFAIL(qPrintable(problem));
    }

    void editorShowsTheDocumentAsATree()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("appsettings.Production.json"));
        writeFile(path, kDocument);
        StationWindow station({QStringLiteral("jsonEditorPage")});
        JsonEditorPage *page = openEditor(station, path);
        QVERIFY(page);
        QCOMPARE(page->appBar()->title(), QStringLiteral("Json Editor: ") + path);
        const JsonTreeModel *model = page->model();
        QStringList keys;
        // rowCount() without a parent counts top-level members only, so "deep" inside "aliases"
        // does not appear. The expected keys are in file order; a sorted object would start with
        // "aliases".
        for (int row = 0; row < model->rowCount(); ++row)
            keys << model->index(row, JsonTreeModel::keyColumn).data().toString();
        QCOMPARE(keys, (QStringList{"name", "port", "ratio", "aliases", "enabled"}));
        QCOMPARE(member(model, "name", JsonTreeModel::valueColumn).data().toString(), QStringLiteral("Presse atelier é"));
        QCOMPARE(member(model, "port", JsonTreeModel::valueColumn).data().toString(), QStringLiteral("2"));
        // "2.0" must not shrink to "2": "port" and "ratio" are equal in value, and only the kept
        // decimal tells the whole number from the decimal one.
        QCOMPARE(member(model, "ratio", JsonTreeModel::valueColumn).data().toString(), QStringLiteral("2.0"));
        QCOMPARE(member(model, "ratio", JsonTreeModel::kindColumn).data().toString(), QStringLiteral("decimal number"));
        const QModelIndex aliases = member(model, "aliases", JsonTreeModel::keyColumn);
        QCOMPARE(model->rowCount(aliases), 2);
        // Array elements have their index in brackets as key, and are found only when the array's
        // own index is passed as parent.
        QCOMPARE(member(model, "[1]", JsonTreeModel::kindColumn, aliases).data().toString(), QStringLiteral("object"));
        QVERIFY(page->saveButton()->isEnabled());
        // qWait() keeps the event loop running, so pending layout and painting are done before the
        // picture is taken.
        QTest::qWait(300);
        saveScreenshot(&station.window, "json-editor");
    }

    // Compares the raw bytes, not the compacted text as the edit test does, so indentation, line
    // ends and the form of the numbers must all come back as they were.
    void saveWithoutChangeRewritesTheSameDocument()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        writeFile(path, kDocument);
        StationWindow station({QStringLiteral("jsonEditorPage")});
        JsonEditorPage *page = openEditor(station, path);
        QVERIFY(page);
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        // The file is read only once the page has delivered its result, since saving may end later
        // than the click returns.
        QTRY_VERIFY_WITH_TIMEOUT(station.result().has_value(), PageSite::kServerMs);
        QCOMPARE(readAll(path), kDocument);
    }

    // Each row types one text into one cell: "key" names the member, "column" says whether its
    // value or its name is edited, and "saved" is the whole document expected afterwards, without
    // layout. Comparing the whole document also catches a change to a neighbouring member.
    void editsAreSavedAndTheRestPassesThrough_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        // The tail that no row edits. It holds a null, a nested object and a boolean, so these are
        // checked to pass through every edit.
        const QString rest = QString::fromUtf8(R"("aliases":["a",{"deep":null}],"enabled":true})");
        QTest::addRow("text") << "name" << int(JsonTreeModel::valueColumn) << "Presse Nord ü"
                              << R"({"name":"Presse Nord ü","port":2,"ratio":2.0,)" + rest;
        QTest::addRow("whole number") << "port" << int(JsonTreeModel::valueColumn) << "5000"
                                      << R"({"name":"Presse atelier é","port":5000,"ratio":2.0,)" + rest;
        QTest::addRow("whole number made decimal") << "port" << int(JsonTreeModel::valueColumn) << "3.0"
                                                   << R"({"name":"Presse atelier é","port":3.0,"ratio":2.0,)" + rest;
        // What a number turns into depends on the text typed: "3.0" makes the whole number 2 a
        // decimal, and "auto", which is no number, is stored as a quoted string.
        QTest::addRow("word over a number becomes text") << "ratio" << int(JsonTreeModel::valueColumn) << "auto"
                                                         << R"({"name":"Presse atelier é","port":2,"ratio":"auto",)" + rest;
        // The other direction does not hold: a member that is text stays text, so 12 is saved in
        // quotes.
        QTest::addRow("digits over a text stay text") << "name" << int(JsonTreeModel::valueColumn) << "12"
                                                      << R"({"name":"12","port":2,"ratio":2.0,)" + rest;
        // The renamed member stays second. Removing it and adding it under the new name would put
        // it last.
        QTest::addRow("renamed key keeps its place") << "port" << int(JsonTreeModel::keyColumn) << "Port"
                                                     << R"({"name":"Presse atelier é","Port":2,"ratio":2.0,)" + rest;
        // "ratio" already exists, so the rename is refused and the saved document equals the
        // original. Accepting it would leave two members with one key.
        QTest::addRow("key taken by another member") << "port" << int(JsonTreeModel::keyColumn) << "ratio"
                                                     << R"({"name":"Presse atelier é","port":2,"ratio":2.0,)" + rest;
    }

    void editsAreSavedAndTheRestPassesThrough()
    {
        QFETCH(QString, key);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        writeFile(path, kDocument);
        StationWindow station({QStringLiteral("jsonEditorPage")});
        JsonEditorPage *page = openEditor(station, path);
        QVERIFY(page);
        // Typed into the tree as the technician does: tap the cell, type, Return.
        const QModelIndex cell = member(page->model(), key, column);
        QVERIFY(cell.isValid());
        QTreeView *tree = page->tree();
        // visualRect() is empty for a cell that is not visible, and the click would then miss it.
        tree->scrollTo(cell);
        // Item views take mouse events on their viewport, and visualRect() is in viewport
        // coordinates. A single click has to open the editor.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(cell).center());
        // The line edit is created as a child of the viewport and may appear only after events
        // have been handled, hence the repeated check before it is fetched.
        QTRY_VERIFY(tree->viewport()->findChild<QLineEdit *>());
        auto *editor = tree->viewport()->findChild<QLineEdit *>();
        // With everything selected, insert() replaces the old value. Otherwise typing 5000 over 2
        // would leave both in the field.
        editor->selectAll();
        // As the on-screen or a real keyboard types it (key clicks carry Latin-1 only).
        editor->insert(typed);
        // Return commits the text to the model; this has to happen before the save button is
        // clicked.
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(station.result().has_value(), PageSite::kServerMs);
        // Layout is stripped from the file before comparing, as the rows are written without
        // spaces. Both sides are UTF-8, so "é" and "ü" compare byte for byte.
        QCOMPARE(compact(readAll(path)), saved.toStdString());

        // Opened again, the document reads as it was saved.
        JsonEditorPage *again = openEditor(station, path);
        QVERIFY(again);
        QCOMPARE(QString::fromStdString(again->model()->document().dump()), saved);
    }

    void backAfterEditsLeavesTheFileUntouched()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        writeFile(path, kDocument);
        StationWindow station({QStringLiteral("jsonEditorPage")});
        JsonEditorPage *page = openEditor(station, path);
        QVERIFY(page);
        // Edits through the model, as the way through the tree is tested above.
        QVERIFY(page->model()->setData(member(page->model(), "port", JsonTreeModel::valueColumn), QStringLiteral("9")));
        // Proves that the edit reached the page's document. Without this check, the unchanged file
        // below could just mean that nothing had been edited.
        QVERIFY(page->editedText().contains("\"port\":9"));
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("backButton")), Qt::LeftButton);
        // Going back delivers a result just as saving does, so only the content of the file tells
        // the two apart.
        QTRY_VERIFY(station.result().has_value());
        QCOMPARE(readAll(path), kDocument);
    }

    // Two ways for a read to fail: nothing at the path, or something there that is not a file.
    void fileThatCannotBeShownCannotBeSaved_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::addRow("missing") << false;
        QTest::addRow("a folder") << true;
        // A file that is there but no JSON opens as text to be mended (tst_json_editor).
    }

    void fileThatCannotBeShownCannotBeSaved()
    {
        QFETCH(bool, folder);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        if (folder)
            QVERIFY(QDir().mkpath(path));
        StationWindow station({QStringLiteral("jsonEditorPage")});
        JsonEditorPage *page = openEditor(station, path);
        QVERIFY(page);
        QVERIFY2(page->problem().startsWith(QStringLiteral("Cannot read ")) && page->problem().contains(path),
                 qPrintable(page->problem()));
        // The page's own problem text and the banner must agree, so the operator sees the reason
        // with the path in it.
        QCOMPARE(station.banner(), page->problem());
        QVERIFY(!page->saveButton()->isEnabled());
        QVERIFY(!page->modeButton()->isEnabled() && !page->addButton()->isEnabled());
        // The click goes to a disabled button and must have no effect: no result, and the path as
        // it was before.
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        QVERIFY(!station.result().has_value());
        QCOMPARE(QFileInfo(path).isDir(), folder);
        // A missing file must not be created, nor the folder replaced. QFile::exists() is also
        // true for a folder, so one comparison serves both rows.
        QCOMPARE(QFile::exists(path), folder);
        // One picture is enough; a second row would write to the same name.
        if (!folder) {
            QTest::qWait(300);
            saveScreenshot(&station.window, "json-editor-unreadable");
        }
    }

    // The document loads while its folder exists, and the folder is removed before the save, so
    // reading succeeds and only writing can fail.
    void failedSaveIsShownAndThePageStays()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("PressProxy"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = QDir(folder).filePath(QStringLiteral("appsettings.Production.json"));
        writeFile(path, kDocument);
        StationWindow station({QStringLiteral("jsonEditorPage")});
        JsonEditorPage *page = openEditor(station, path);
        QVERIFY(page);
        // The program was removed meanwhile.
        QVERIFY(QDir(folder).removeRecursively());
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        // Only the start of the message is compared, because the reason after the colon depends on
        // the system.
        QTRY_VERIFY_WITH_TIMEOUT(station.banner().startsWith(QStringLiteral("Cannot write ") + path + QStringLiteral(": ")),
                                 PageSite::kServerMs);
        QVERIFY(!station.result().has_value());
        QCOMPARE(station.navigator->currentRoute(), QStringLiteral("jsonEditorPage"));
        // The failed save must not bring the removed folder back.
        QVERIFY(!QFile::exists(folder));
    }

    void proxySettingsWithEmptyFrontEndGroup()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("appsettings.Production.json"));
        // The groups are present but empty, which is allowed: missing members read as empty
        // fields. A missing group is a different case, in which the page refuses the file.
        writeFile(path, R"({"ConnectionStrings":{"AppConfig":"Endpoint=cfg"},"PapertrailSettings":{},"DfeSettings":{}})");
        StationWindow station({QStringLiteral("proxySettingsPage")});
        ProxySettingsPage *page = openProxySettings(station, path);
        QVERIFY(page);
        QCOMPARE(page->appBar()->title(), QStringLiteral("Proxy Settings"));
        for (QLineEdit *field : {page->loginField(), page->passwordField(), page->pressUrlField(), page->proxyUrlField()})
            QCOMPARE(field->text(), QString());
        QCOMPARE(page->pressUrlField()->placeholderText(), QStringLiteral("Url"));
        QCOMPARE(page->proxyUrlField()->placeholderText(), QStringLiteral("Url:port"));
        QCOMPARE(page->findChild<QGroupBox *>(QStringLiteral("frontEndGroup"))->title(), QStringLiteral("HP DFE/Ricoh Fiery"));
        // The service's presses in its order; the first is shown while the file names none.
        QCOMPARE(machineEntries(page), (QStringList{"I12K", "UVC1", "KC14", "HP7K"}));
        QCOMPARE(page->machineBox()->currentText(), QStringLiteral("I12K"));
        // The box shows I12K, but the settings still name no press: what is merely displayed does
        // not count as chosen. That is why the save below writes an empty HostName and not "I12K".
        QCOMPARE(page->settings().hostName, QString());
        QVERIFY(!page->showsLogin());
        // isHidden() tells whether the field itself was hidden, whatever the state of its parents.
        QVERIFY(page->loginField()->isHidden() && page->passwordField()->isHidden());
        QTest::qWait(300);
        saveScreenshot(&station.window, "proxy-settings");

        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(station.result().has_value(), PageSite::kServerMs);
        // Saving fills in the members the file lacked, as empty strings, and leaves
        // "ConnectionStrings" alone.
        QCOMPARE(compact(readAll(path)),
                 std::string(R"({"ConnectionStrings":{"AppConfig":"Endpoint=cfg"},"PapertrailSettings":{"HostName":""},)"
                             R"("DfeSettings":{"Login":"","Password":"","PressUrl":"","CallbackProxyUrl":""}})"));
    }

    // The file of an HP press opens with its login shown: the operator need not choose the press again.
    void proxySettingsOfAnHpPressShowTheLogin()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("appsettings.Production.json"));
        writeFile(path, R"({"ConnectionStrings":{"AppConfig":"cfg"},"PapertrailSettings":{"HostName":"HP7K"},)"
                        R"("DfeSettings":{"Login":"op","Password":"pw"}})");
        StationWindow station({QStringLiteral("proxySettingsPage")});
        ProxySettingsPage *page = openProxySettings(station, path);
        QVERIFY(page);
        // The login depends on the press, so the box must have reached the file's HP7K before the
        // fields are checked.
        QTRY_COMPARE_WITH_TIMEOUT(page->machineBox()->currentText(), QStringLiteral("HP7K"), PageSite::kServerMs);
        QVERIFY(page->showsLogin());
        QVERIFY(!page->loginField()->isHidden() && !page->passwordField()->isHidden());
        QCOMPARE(page->loginField()->text(), QStringLiteral("op"));
        // Another press hides it, as a choice always did.
        page->machineBox()->setCurrentIndex(0);
        // The first entry in the simulator's usual list is I12K, which has no login fields. The
        // signal is emitted by hand because setCurrentIndex() does not send it.
        emit page->machineBox()->activated(0);
        QVERIFY(!page->showsLogin());
    }

    // Each row leaves out one of the three groups and keeps the other two, so the banner has to
    // name exactly the one that is missing.
    void proxySettingsWithoutAGroupDoNotOpen_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("group");
        QTest::addRow("DfeSettings") << R"({"ConnectionStrings":{},"PapertrailSettings":{}})" << "DfeSettings";
        QTest::addRow("ConnectionStrings") << R"({"PapertrailSettings":{},"DfeSettings":{"Login":"op"}})" << "ConnectionStrings";
        QTest::addRow("PapertrailSettings") << R"({"ConnectionStrings":{},"DfeSettings":{"Login":"op"}})" << "PapertrailSettings";
    }

    void proxySettingsWithoutAGroupDoNotOpen()
    {
        QFETCH(QString, file);
        QFETCH(QString, group);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("appsettings.Production.json"));
        writeFile(path, file.toUtf8());
        StationWindow station({QStringLiteral("proxySettingsPage")});
        ProxySettingsPage *page = openProxySettings(station, path);
        QVERIFY(page);
        QCOMPARE(station.banner(), QStringLiteral("ProxySettings: group \"%1\" missing").arg(group));
        // Two of the rows do hold the login "op", yet the field stays empty: a refused file is not
        // shown in part.
        QCOMPARE(page->loginField()->text(), QString());
        // The file is refused without asking the service for its presses, which also leaves the
        // box empty.
        QVERIFY(machineRequests().isEmpty());
        QCOMPARE(page->machineBox()->count(), 0);
        // Saving now could only write less than the file holds.
        QVERIFY(!page->saveButton()->isEnabled());
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        QVERIFY(!station.result().has_value());
        QCOMPARE(QString::fromUtf8(readAll(path)), file);
    }

    // The simulator is told to answer the presses request with a fixed list and status 200. This
    // is set before the page opens, because the page asks for the presses as it loads.
    void hpPressAsksForTheFrontEndLogin()
    {
        // A site whose presses include an HP front end.
        m_sim.request("POST", QStringLiteral("/_sim/faults"),
                      {{"path", "/dravo/api/v1/LV/machines"},
                       {"status", 200},
                       {"body", R"([{"id": 7, "name": "HP Indigo 7K", "shortName": "HP7K", "isEnabled": true, "proxyUrl": "", "category": "press", "defaultTrayName": "", "stackerHeight": 500},
                                   {"id": 2, "name": "Duplo UV Coater", "shortName": "UVC1", "isEnabled": true, "proxyUrl": "", "category": "uv", "defaultTrayName": "", "stackerHeight": 300}])"}});
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("appsettings.Production.json"));
        // OLD9 is deliberately absent from the list above, and the login is present from the
        // start, so it can be checked once an HP press is chosen.
        writeFile(path, proxyFile(QStringLiteral("OLD9"), QString::fromUtf8(R"({"Login":"admin","Password":"s3cret"})")).toUtf8());
        StationWindow station({QStringLiteral("proxySettingsPage")});
        ProxySettingsPage *page = openProxySettings(station, path);
        QVERIFY(page);
        // The file's press is not among the site's: it is shown as it is, not as another press.
        QCOMPARE(machineEntries(page), (QStringList{"OLD9 (not in list)", "HP7K", "UVC1"}));
        // The added entry takes index 0 and moves the service's presses down by one, so HP7K is 1
        // and UVC1 is 2 in the choices below.
        QCOMPARE(page->machineBox()->currentIndex(), 0);
        QVERIFY(page->loginField()->isHidden());

        choose(page->machineBox(), 1);
        QCOMPARE(page->settings().hostName, QStringLiteral("HP7K"));
        QVERIFY(page->showsLogin());
        // isVisible() also requires every parent to be shown, so it is stricter than the opposite
        // of isHidden().
        QVERIFY(page->loginField()->isVisible() && page->passwordField()->isVisible());
        QCOMPARE(page->loginField()->text(), QStringLiteral("admin"));
        QCOMPARE(page->passwordField()->echoMode(), QLineEdit::Password);
        // displayText() is what the field paints, which in password mode is mask characters, while
        // text() would still return the password.
        QCOMPARE(page->passwordField()->displayText().contains(QStringLiteral("s3cret")), false);
        // keyClicks() adds to what is there; without clearing, the login would read
        // "adminoperator".
        page->loginField()->clear();
        QTest::keyClicks(page->loginField(), QStringLiteral("operator"));
        QTest::qWait(300);
        saveScreenshot(&station.window, "proxy-settings-hp");

        // Changing to a press without a login hides the fields but must not empty them: the save
        // below still carries "operator" and the password from the file.
        choose(page->machineBox(), 2);
        QVERIFY(!page->showsLogin());
        QVERIFY(page->loginField()->isHidden() && page->passwordField()->isHidden());
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(station.result().has_value(), PageSite::kServerMs);
        // The hidden fields are saved as typed; the extra group stays.
        QCOMPARE(compact(readAll(path)),
                 std::string(R"({"ConnectionStrings":{"AppConfig":"Endpoint=cfg"},"PapertrailSettings":{"HostName":"UVC1"},)"
                             R"("DfeSettings":{"Login":"operator","Password":"s3cret","PressUrl":"","CallbackProxyUrl":""},)"
                             R"("Logging":{"LogLevel":{"Default":"Information"}}})"));
    }

    void failedProxySaveIsShownAndThePageStays()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("PressProxy"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = QDir(folder).filePath(QStringLiteral("appsettings.Production.json"));
        writeFile(path, proxyFile(QStringLiteral("UVC1")).toUtf8());
        StationWindow station({QStringLiteral("proxySettingsPage")});
        ProxySettingsPage *page = openProxySettings(station, path);
        QVERIFY(page);
        // Also shows that the file has been read before its folder is removed.
        QCOMPARE(page->machineBox()->currentText(), QStringLiteral("UVC1"));
        QVERIFY(QDir(folder).removeRecursively());
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(station.banner().startsWith(QStringLiteral("Cannot write ") + path + QStringLiteral(": ")),
                                 PageSite::kServerMs);
        QVERIFY(!station.result().has_value());
        QCOMPARE(station.navigator->currentRoute(), QStringLiteral("proxySettingsPage"));
    }

    // Follows one program through three pages: installed from the apps page, configured in the
    // proxy settings, reopened from its tile, and edited in the JSON editor. Every stage works on
    // the same file, so each one depends on what the stage before it saved.
    void installedProxyIsConfiguredFromTheAppsPage()
    {
        const QString programs = m_home.filePath(QStringLiteral("quillon-stations"));
        // Starts with nothing installed, so the tile offers its install button.
        QDir(programs).removeRecursively();
        // The window needs all three routes, since the pages open one another.
        StationWindow station({QStringLiteral("appsPage"), QStringLiteral("proxySettingsPage"), QStringLiteral("jsonEditorPage")});
        QVERIFY(m_site.signIn(station));
        station.open(QStringLiteral("appsPage"));
        auto *apps = station.page<AppsPage>();
        QVERIFY(apps);
        QTRY_VERIFY_WITH_TIMEOUT(!apps->isLoading(), 20000);
        // Searches by name at each use instead of keeping a pointer, so a tile list rebuilt after
        // the install cannot leave a stale one behind. It returns null when there is no such tile,
        // which is why calls are checked before the result is used.
        const auto tile = [apps](const QString &name) -> AppTile * {
            for (AppTile *candidate : apps->findChildren<AppTile *>(QStringLiteral("appTile")))
                if (candidate->app().name == name)
                    return candidate;
            return nullptr;
        };
        QVERIFY(tile(QStringLiteral("PressProxy")));
        QTest::mouseClick(tile(QStringLiteral("PressProxy"))->findChild<QPushButton *>(QStringLiteral("installButton")),
                          Qt::LeftButton);
        // A program with a settings file opens its settings once it is installed.
        QTRY_COMPARE_WITH_TIMEOUT(station.navigator->currentRoute(), QStringLiteral("proxySettingsPage"), 20000);
        auto *page = station.page<ProxySettingsPage>();
        QVERIFY(page);
        // Four entries are the simulator's presses alone. A fifth would be a press named by the
        // file but not in the list.
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading() && page->machineBox()->count() == 4, PageSite::kServerMs);
        const QString path = QDir(programs).filePath(QStringLiteral("PressProxy/appsettings.Production.json"));
        // Taken before anything is typed. The expected file is built from it, so the test does not
        // depend on what the program ships in its other settings.
        const std::string shipped = compact(readAll(path));

        // From here on the press is found by name, not by position in the list.
        choose(page->machineBox(), page->machineBox()->findText(QStringLiteral("UVC1")));
        QTest::keyClicks(page->pressUrlField(), QStringLiteral("https://uv-lv-1.local:8443"));
        QTest::keyClicks(page->proxyUrlField(), QStringLiteral("http://10.0.4.20:5000"));
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(station.navigator->currentRoute(), QStringLiteral("appsPage"), PageSite::kServerMs);

        // ordered_json keeps the members in file order, so the dump can be compared as text.
        // Assigning to an existing key changes its value in place; a new key goes to the end of
        // its group.
        nlohmann::ordered_json expected = nlohmann::ordered_json::parse(shipped);
        expected["PapertrailSettings"]["HostName"] = "UVC1";
        expected["DfeSettings"]["PressUrl"] = "https://uv-lv-1.local:8443";
        expected["DfeSettings"]["CallbackProxyUrl"] = "http://10.0.4.20:5000";
        QCOMPARE(compact(readAll(path)), expected.dump());

        // Opened again from its tile: the chosen press, and the whole file in the editor.
        QTRY_VERIFY(tile(QStringLiteral("PressProxy")));
        QTest::mouseClick(tile(QStringLiteral("PressProxy"))->findChild<QPushButton *>(QStringLiteral("settingsButton")),
                          Qt::LeftButton);
        QTRY_COMPARE(station.navigator->currentRoute(), QStringLiteral("proxySettingsPage"));
        // The page is fetched again, as this is a new visit and the earlier page was left when it
        // was saved.
        page = station.page<ProxySettingsPage>();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading() && page->machineBox()->count() == 4, PageSite::kServerMs);
        QCOMPARE(page->machineBox()->currentText(), QStringLiteral("UVC1"));
        QCOMPARE(page->pressUrlField()->text(), QStringLiteral("https://uv-lv-1.local:8443"));
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("jsonEditorButton")), Qt::LeftButton);
        QTRY_COMPARE(station.navigator->currentRoute(), QStringLiteral("jsonEditorPage"));
        auto *editor = station.page<JsonEditorPage>();
        QTRY_VERIFY_WITH_TIMEOUT(!editor->isLoading(), PageSite::kServerMs);
        // Passed as parent below, so that "PressUrl" is looked up inside its group and not among
        // the top-level members.
        const QModelIndex dfe = member(editor->model(), "DfeSettings", JsonTreeModel::keyColumn);
        QVERIFY(editor->model()->setData(member(editor->model(), "PressUrl", JsonTreeModel::valueColumn, dfe),
                                         QStringLiteral("https://uv-lv-2.local:8443")));
        QTest::qWait(300);
        saveScreenshot(&station.window, "json-editor-proxy");
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        // Back on the proxy settings, which read the file again.
        QTRY_COMPARE_WITH_TIMEOUT(station.navigator->currentRoute(), QStringLiteral("proxySettingsPage"), PageSite::kServerMs);
        // The page pointer is the one from before the editor opened, so the proxy page must stay
        // alive underneath it. The field is polled because the file may be read after the route
        // has changed back.
        QTRY_COMPARE_WITH_TIMEOUT(page->pressUrlField()->text(), QStringLiteral("https://uv-lv-2.local:8443"), PageSite::kServerMs);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), PageSite::kServerMs);
        // Only the address was edited, so the press saved earlier must still be selected after the
        // second read.
        QCOMPARE(page->machineBox()->currentText(), QStringLiteral("UVC1"));
    }
};

// A class with Q_OBJECT in a .cpp file needs its generated .moc included here, after the class is
// complete.
STATION_TEST_MAIN(TestSettingsPages)
#include "tst_settings_pages.moc"
