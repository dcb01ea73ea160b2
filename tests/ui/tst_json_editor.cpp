// The JSON editor's repairs: a value given another kind, members and items added and removed, a
// file that is no JSON mended as text, and the switch between tree and text. Each ends in the file
// as saved.
#include "json_files.h"
#include "screenshot.h"
#include "station_window.h"
#include "test_main.h"

#include "core/settings/json_kind.h"
#include "core/settings/json_syntax.h"
#include "ui/settings/json_editor_page.h"
#include "ui/settings/json_tree_model.h"
#include "ui/shell/app_style.h"
#include "ui/shell/navigator.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTreeView>

#include <nlohmann/json.hpp>

namespace {

using namespace JsonFiles;

// The keys of one level in row order; without a parent, those of the top level. Items of a list
// have their position as key, such as "[0]".
QStringList keysOf(const JsonTreeModel *model, const QModelIndex &parent = {})
{
    QStringList keys;
    for (int row = 0; row < model->rowCount(parent); ++row)
        keys << model->index(row, JsonTreeModel::keyColumn, parent).data().toString();
    return keys;
}

} // namespace

// Tests of two kinds share this class: some call JsonTreeModel or parseJsonText directly, the
// others work the page as an operator would and end by looking at the file on disk. Each test
// builds its own model or its own window and temporary directory, so no document passes from one
// to the next.
class TestJsonEditor : public QObject
{
    Q_OBJECT

private:
    // The path travels as the argument of the route. Callers check the returned page before using
    // it.
    JsonEditorPage *openEditor(StationWindow &station, const QString &path)
    {
        station.open(QStringLiteral("jsonEditorPage"), path);
        return PageSite::loaded<JsonEditorPage>(station);
    }

    // A tap on the row's kind cell chooses the row without starting to type in it.
    static void tapRow(JsonEditorPage *page, const QModelIndex &row)
    {
        QTreeView *tree = page->tree();
        // Any cell of the row may be passed in; it is mapped to the kind column first. Scrolling
        // has to come before visualRect(), as a row outside the viewport would give a point the
        // click cannot reach.
        const QModelIndex cell = row.siblingAtColumn(JsonTreeModel::kindColumn);
        tree->scrollTo(cell);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(cell).center());
    }

    // Types into the cell editor that is open (the one a tap or "Add" opened) and ends with Return.
    static bool typeIntoOpenCell(JsonEditorPage *page, const QString &text)
    {
        QTreeView *tree = page->tree();
        // The editor is a QLineEdit inside the tree's viewport. If none turns up in time the
        // helper returns false, and the caller's QVERIFY fails there rather than on a null
        // pointer.
        if (!QTest::qWaitFor([tree] { return tree->viewport()->findChild<QLineEdit *>() != nullptr; }))
            return false;
        auto *editor = tree->viewport()->findChild<QLineEdit *>();
        // The cell's present text is selected so that the insertion replaces it instead of adding
        // to it.
        editor->selectAll();
        // As the on-screen or a real keyboard types it (key clicks carry Latin-1 only).
        editor->insert(text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The view deletes a closed editor later, not at once. Waiting until it is gone keeps the
        // next call from finding this old one.
        return QTest::qWaitFor([tree] { return tree->viewport()->findChild<QLineEdit *>() == nullptr; });
    }

    static void chooseKind(JsonEditorPage *page, JsonKind kind)
    {
        // As a tap on an entry of the opened list does.
        QComboBox *box = page->kindBox();
        // The entries of the box carry the kind as an int, so they are found by value and not by
        // their position or label.
        const int entry = box->findData(int(kind));
        box->setCurrentIndex(entry);
        // Setting the index from code does not emit activated(), which Qt keeps for a choice made
        // by the user, so it is emitted by hand.
        Q_EMIT box->activated(entry);
    }

    static bool saveAndLeave(StationWindow &station, JsonEditorPage *page)
    {
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        // Leaving shows as a result on the station. When the page stays open, this returns false
        // after the full timeout.
        return QTest::qWaitFor([&station] { return station.result().has_value(); }, PageSite::kServerMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        qApp->setStyleSheet(appStyleSheet());
    }

    // "value" and "changed" are JSON texts, so a text carries its own quotes. Each row fills
    // either "changed" or "refusal" and leaves the other empty; the test takes an empty refusal to
    // mean success.
    void kindChanges_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("changed");
        QTest::addColumn<QString>("refusal");
        const auto number = int(JsonKind::number);
        const auto text = int(JsonKind::text);
        const auto list = int(JsonKind::list);
        const auto object = int(JsonKind::object);
        QTest::addRow("digits become a whole number") << R"("12")" << number << "12" << "";
        // 2.0 must not shrink to 2: whether a number was written with decimals survives the
        // change, here and in the rows that turn 2.0 into a text or an item.
        QTest::addRow("a decimal keeps its decimals") << R"("2.0")" << number << "2.0" << "";
        QTest::addRow("spaces around a number") << R"(" -3.5 ")" << number << "-3.5" << "";
        QTest::addRow("an empty text is 0") << R"("")" << number << "0" << "";
        QTest::addRow("null is 0") << "null" << number << "0" << "";
        QTest::addRow("a word is no number") << R"("auto")" << number << "" << "\u201Cauto\u201D is not a number";
        QTest::addRow("a comma is no decimal point") << R"("2,5")" << number << "" << "\u201C2,5\u201D is not a number";
        // 1e400 has the form of a number but lies beyond the range of a double, which ends near
        // 1.8e308. It is refused instead of becoming infinity.
        QTest::addRow("too large for any number") << R"("1e400")" << number << "" << "\u201C1e400\u201D is not a number";
        QTest::addRow("true is no number") << "true" << number << "" << "true is not a number";
        QTest::addRow("a whole number as text") << "2" << text << R"("2")" << "";
        QTest::addRow("a decimal as text keeps .0") << "2.0" << text << R"("2.0")" << "";
        QTest::addRow("false as text") << "false" << text << R"("false")" << "";
        QTest::addRow("null as text is empty") << "null" << text << R"("")" << "";
        QTest::addRow("an empty list as text") << "[]" << text << R"("")" << "";
        // For true, false and null the old value is not interpreted, only replaced: even the text
        // "no" becomes true. Only a list or an object with content stands in the way, as the
        // refusals below show.
        QTest::addRow("a text made true") << R"("no")" << int(JsonKind::trueValue) << "true" << "";
        QTest::addRow("a number made false") << "5" << int(JsonKind::falseValue) << "false" << "";
        QTest::addRow("a text made null") << R"("x")" << int(JsonKind::null) << "null" << "";
        // A single value is wrapped as the one item of the new list, while null and an empty
        // object give a list without items. The escapes are the UTF-8 bytes of an accented letter,
        // which must come through whole.
        QTest::addRow("a text becomes a list's item") << "\"Presse \xc3\xa9\"" << list << "[\"Presse \xc3\xa9\"]" << "";
        QTest::addRow("a decimal becomes a list's item") << "2.0" << list << "[2.0]" << "";
        QTest::addRow("null becomes an empty list") << "null" << list << "[]" << "";
        QTest::addRow("an empty object becomes a list") << "{}" << list << "[]" << "";
        QTest::addRow("null becomes an object") << "null" << object << "{}" << "";
        QTest::addRow("an empty list becomes an object") << "[]" << object << "{}" << "";
        QTest::addRow("a text is no object")
            << R"("a")" << object << "" << "\u201Ca\u201D cannot become an object: make it null first";
        // A branch with content is never dropped by a change of kind; the refusal tells the user
        // to empty it first.
        QTest::addRow("an object keeps its members")
            << R"({"a":1})" << text << "" << "An object with members cannot become a text: remove its members first";
        QTest::addRow("a list keeps its items")
            << "[1]" << int(JsonKind::null) << "" << "A list with items cannot become null: remove its items first";
        QTest::addRow("a list is no object while it has items")
            << "[1]" << object << "" << "A list with items cannot become an object: remove its items first";
        // Choosing the kind a value already has succeeds, but must not count as an edit; the
        // signal count in the test checks this.
        QTest::addRow("the same kind changes nothing") << "2.0" << number << "2.0" << "";
    }

    void kindChanges()
    {
        QFETCH(QString, value);
        QFETCH(int, kind);
        QFETCH(QString, changed);
        QFETCH(QString, refusal);
        JsonTreeModel model;
        // The value sits between two neighbours, so a change that moved the member or touched
        // another would show. The text is written without spaces because dump() writes none, which
        // lets a refused document be compared with it directly.
        const std::string before = R"({"first":1,"v":)" + value.toStdString() + R"(,"last":"z"})";
        model.setDocument(nlohmann::ordered_json::parse(before));
        QSignalSpy edits(&model, &JsonTreeModel::edited);
        // changeKind() returns an empty string on success and the reason otherwise. For the first
        // row, the text "12" becomes the number 12 and the document reads
        // {"first":1,"v":12,"last":"z"}.
        QCOMPARE(model.changeKind(member(&model, "v"), JsonKind(kind)), refusal);
        const QString expected = refusal.isEmpty() ? R"({"first":1,"v":)" + changed + R"(,"last":"z"})"
                                                   : QString::fromStdString(before);
        QCOMPARE(QString::fromStdString(model.document().dump()), expected);
        // One signal for a real change, none for a refusal or an unchanged value: 2.0 made a
        // number again gives 0.
        QCOMPARE(edits.count(), refusal.isEmpty() && changed != value ? 1 : 0);
        if (refusal.isEmpty())
            QCOMPARE(model.kindOf(member(&model, "v")), JsonKind(kind));
    }

    void documentThatIsOneValueChangesKind()
    {
        JsonTreeModel model;
        // This builds the JSON text "12", quotes included; it does not parse the number 12.
        model.setDocument(nlohmann::ordered_json("12"));
        QCOMPARE(keysOf(&model), QStringList{"value"});
        // A document that is a single value still shows one row, named "value". That row cannot be
        // removed, and nothing can be added beside it, as there is no object or list to hold a
        // second one.
        QVERIFY(!model.removeRows(0, 1));
        QVERIFY(!model.addChild({}, -1, QStringLiteral("a")).isValid());
        QCOMPARE(model.changeKind(model.index(0, 0), JsonKind::list), QString());
        // Now a list: its item is the top row.
        QCOMPARE(keysOf(&model), QStringList{"[0]"});
        // The same index expression now means something else: before, row 0 was the document
        // itself, now it is the item inside the list. Only the item becomes a number, hence [12].
        QCOMPARE(model.changeKind(model.index(0, 0), JsonKind::number), QString());
        QCOMPARE(QString::fromStdString(model.document().dump()), QStringLiteral("[12]"));
    }

    void kindIsChosenOnThePage()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        writeFile(path, kDocument);
        StationWindow station({QStringLiteral("jsonEditorPage")});
        JsonEditorPage *page = openEditor(station, path);
        QVERIFY(page);
        JsonTreeModel *model = page->model();
        // With no row chosen there is nothing to convert, so the chooser is off until the first
        // tap.
        QVERIFY(!page->kindBox()->isEnabled());

        tapRow(page, member(model, "port"));
        QVERIFY(page->kindBox()->isEnabled());
        QCOMPARE(page->kindBox()->currentText(), QStringLiteral("number"));
        chooseKind(page, JsonKind::text);
        QCOMPARE(member(model, "port", JsonTreeModel::kindColumn).data().toString(), QStringLiteral("text"));
        QCOMPARE(page->kindBox()->currentText(), QStringLiteral("text"));
        // The change reaches the text that would be saved at once, before any saving: 2 is now
        // "2".
        QVERIFY(page->editedText().contains(R"("port":"2")"));

        // Refused: the banner says why, the value and the chooser stay as they were.
        tapRow(page, member(model, "name"));
        chooseKind(page, JsonKind::number);
        QCOMPARE(station.banner(), QStringLiteral("\u201CPresse atelier \u00E9\u201D is not a number"));
        // chooseKind() had already moved the box to "number", so the page has to put it back after
        // the refusal.
        QCOMPARE(page->kindBox()->currentText(), QStringLiteral("text"));
        QCOMPARE(member(model, "name", JsonTreeModel::valueColumn).data().toString(), QStringLiteral("Presse atelier é"));

        // true becomes the one item of a list, shown at once.
        tapRow(page, member(model, "enabled"));
        QCOMPARE(page->kindBox()->currentText(), QStringLiteral("true"));
        chooseKind(page, JsonKind::list);
        // Looked up again, as the row now heads a branch and its children are read through this
        // index.
        const QModelIndex enabled = member(model, "enabled");
        QCOMPARE(keysOf(model, enabled), QStringList{"[0]"});
        QVERIFY(page->tree()->isExpanded(enabled));

        QVERIFY(saveAndLeave(station, page));
        QCOMPARE(compact(readAll(path)),
                 std::string(R"({"name":"Presse atelier é","port":"2","ratio":2.0,"aliases":["a",{"deep":null}],"enabled":[true]})"));
    }

    void membersAndItemsAreAddedAndRemoved()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        writeFile(path, kDocument);
        StationWindow station({QStringLiteral("jsonEditorPage")});
        JsonEditorPage *page = openEditor(station, path);
        QVERIFY(page);
        JsonTreeModel *model = page->model();
        QVERIFY(!page->removeButton()->isEnabled());

        // After a chosen value, a new member is named first, then given its value.
        tapRow(page, member(model, "port"));
        // With a single value chosen, "Add" puts the new member right after it in the same object:
        // "port" is row 1, so the new one is row 2, ahead of "ratio".
        QTest::mouseClick(page->addButton(), Qt::LeftButton);
        QCOMPARE(keysOf(model), (QStringList{"name", "port", "new member", "ratio", "aliases", "enabled"}));
        QVERIFY(typeIntoOpenCell(page, QStringLiteral("host")));
        const QModelIndex host = member(model, "host", JsonTreeModel::valueColumn);
        QCOMPARE(host.data().toString(), QStringLiteral("null"));
        // The click goes to the value cell, which opens for typing. tapRow() would not do here,
        // since it hits the kind cell and only chooses the row.
        QTest::mouseClick(page->tree()->viewport(), Qt::LeftButton, {}, page->tree()->visualRect(host).center());
        // What is typed over null is no JSON, so it is kept as a text; the saved file shows it in
        // quotes.
        QVERIFY(typeIntoOpenCell(page, QStringLiteral("presse-1 \u00E9")));
        // A second member added to the same object gets a name of its own until it is named.
        tapRow(page, member(model, "enabled"));
        QTest::mouseClick(page->addButton(), Qt::LeftButton);
        QVERIFY(typeIntoOpenCell(page, QStringLiteral("new member")));
        tapRow(page, member(model, "new member"));
        QTest::mouseClick(page->addButton(), Qt::LeftButton);
        // Six members come before these: name, port, host, ratio, aliases and enabled. That is why
        // the comparison starts at position 6.
        QCOMPARE(keysOf(model).mid(6), (QStringList{"new member", "new member 2"}));
        // Typing a key that its neighbour already has is not accepted: the editor closes and the
        // member keeps the name "new member 2".
        QVERIFY(typeIntoOpenCell(page, QStringLiteral("new member")));
        QCOMPARE(keysOf(model).mid(6), (QStringList{"new member", "new member 2"}));

        // Into a chosen list: an item at its end, its value typed at once (read as JSON over null).
        const QModelIndex aliases = member(model, "aliases");
        tapRow(page, aliases);
        QTest::mouseClick(page->addButton(), Qt::LeftButton);
        QVERIFY(typeIntoOpenCell(page, QStringLiteral("7")));
        QCOMPARE(keysOf(model, aliases), (QStringList{"[0]", "[1]", "[2]"}));
        QCOMPARE(member(model, "[2]", JsonTreeModel::kindColumn, aliases).data().toString(), QStringLiteral("whole number"));
        QCOMPARE(member(model, "aliases", JsonTreeModel::valueColumn).data().toString(), QStringLiteral("3 items"));
        QTest::qWait(300);
        saveScreenshot(&station.window, "json-editor-tree");

        // A value goes at once and the items after it move up.
        tapRow(page, member(model, "[0]", JsonTreeModel::keyColumn, aliases));
        QVERIFY(page->removeButton()->isEnabled());
        // "[0]" is the plain text "a" and goes without a question. The object behind it becomes
        // "[0]" and the 7 becomes "[1]".
        QTest::mouseClick(page->removeButton(), Qt::LeftButton);
        QCOMPARE(keysOf(model, aliases), (QStringList{"[0]", "[1]"}));
        QCOMPARE(member(model, "[1]", JsonTreeModel::valueColumn, aliases).data().toString(), QStringLiteral("7"));
        // A branch with content only once confirmed.
        tapRow(page, member(model, "[0]", JsonTreeModel::keyColumn, aliases));
        QTest::mouseClick(page->removeButton(), Qt::LeftButton);
        // The row now called "[0]" is the object with the one member "deep", which is what the
        // question counts.
        QTRY_COMPARE(station.dialogMessage(), QStringLiteral("Remove \u201C[0]\u201D with its 1 member?"));
        QVERIFY(station.answerDialog(false));
        QCOMPARE(model->rowCount(aliases), 2);
        // After the refusal the row is still chosen, so the button can be pressed again without
        // another tap.
        QTest::mouseClick(page->removeButton(), Qt::LeftButton);
        QTRY_VERIFY(!station.dialogMessage().isEmpty());
        QVERIFY(station.answerDialog(true));
        QTRY_COMPARE(keysOf(model, aliases), QStringList{"[0]"});
        tapRow(page, member(model, "new member 2"));
        QTest::mouseClick(page->removeButton(), Qt::LeftButton);

        // The sum of all the steps: "host" stands after "port", the list has only the 7 left, and
        // of the two added members only the first remains, still null. The same text is expected
        // before saving and in the file.
        const QString saved =
            QStringLiteral(R"({"name":"Presse atelier é","port":2,"host":"presse-1 é","ratio":2.0,"aliases":[7],)"
                           R"("enabled":true,"new member":null})");
        QCOMPARE(QString::fromUtf8(page->editedText()), saved);
        QVERIFY(saveAndLeave(station, page));
        QCOMPARE(QString::fromUtf8(readAll(path)), saved);
    }

    void addingNeedsAPlaceAndAFreeKey()
    {
        JsonTreeModel model;
        model.setDocument(nlohmann::ordered_json::parse(R"({"a":1,"list":[]})"));
        // The three refusals, each told by an invalid index: an empty key, a key the object
        // already has, and a parent that is a number and can hold nothing.
        QVERIFY(!model.addChild({}, -1, QString()).isValid());
        QVERIFY(!model.addChild({}, -1, QStringLiteral("a")).isValid());
        QVERIFY(!model.addChild(member(&model, "a"), -1, QStringLiteral("b")).isValid());
        // Row 0 puts the member first. The list below is given neither row nor key: the item takes
        // its position as name. Both start as null.
        QCOMPARE(model.addChild({}, 0, QStringLiteral("b")).data().toString(), QStringLiteral("b"));
        QCOMPARE(model.addChild(member(&model, "list")).data().toString(), QStringLiteral("[0]"));
        QCOMPARE(QString::fromStdString(model.document().dump()), QStringLiteral(R"({"b":null,"a":1,"list":[null]})"));
        // Only three rows exist, so a request for four removes nothing at all rather than the
        // three it could reach. The next call takes "b" and "a" and leaves the list.
        QVERIFY(!model.removeRows(0, 4));
        QVERIFY(model.removeRows(0, 2));
        QCOMPARE(QString::fromStdString(model.document().dump()), QStringLiteral(R"({"list":[null]})"));
    }

    void singleValueDocumentKeepsItsRow()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        writeFile(path, "\"abc\"");
        StationWindow station({QStringLiteral("jsonEditorPage")});
        JsonEditorPage *page = openEditor(station, path);
        QVERIFY(page);
        tapRow(page, page->model()->index(0, 0));
        // The row is chosen, yet it cannot be removed, since the document would be left without a
        // value. "Add" stays usable but only explains itself in the banner.
        QVERIFY(!page->removeButton()->isEnabled());
        QTest::mouseClick(page->addButton(), Qt::LeftButton);
        QCOMPARE(station.banner(), QStringLiteral("The document is a single value: make it an object or a list first"));
        QCOMPARE(page->editedText(), QByteArray("\"abc\""));
    }

    void emptyObjectTakesItsFirstMember()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        writeFile(path, "{}");
        StationWindow station({QStringLiteral("jsonEditorPage")});
        JsonEditorPage *page = openEditor(station, path);
        QVERIFY(page);
        // Nothing to choose: "Add" adds to the document itself.
        QVERIFY(page->addButton()->isEnabled());
        QTest::mouseClick(page->addButton(), Qt::LeftButton);
        QVERIFY(typeIntoOpenCell(page, QStringLiteral("Logging")));
        QVERIFY(saveAndLeave(station, page));
        // The new member is saved with null although no value was ever typed, and the file is
        // written without spaces or a final line end.
        QCOMPARE(readAll(path), QByteArray(R"({"Logging":null})"));
    }

    void placeOfASyntaxError_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("reason");
        // The text has 13 characters and the error is that a fourteenth is missing, so the column
        // is one past the end.
        QTest::addRow("ends too early") << QByteArray("{\"Logging\": {") << 1 << 14 << "unexpected end of input";
        QTest::addRow("trailing comma") << QByteArray("{\"a\":1,}") << 1 << 8 << "unexpected '}'";
        // The reader stops after the line end that ends the bad word; the place is the word.
        QTest::addRow("bad word at a line end") << QByteArray("{\n  \"b\": tru\n}") << 2 << 10 << "invalid literal";
        // Columns count characters, not bytes.
        QTest::addRow("after accented text") << QByteArray("{\"\xc3\xa9\xc3\xa9\": x}") << 1 << 8 << "invalid literal";
        QTest::addRow("number too large") << QByteArray("[1,\n 1e400]") << 2 << 2 << "number overflow";
    }

    void placeOfASyntaxError()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(QString, reason);
        JsonSyntaxError error;
        QVERIFY(!parseJsonText(text, &error));
        QCOMPARE(error.line, line);
        QCOMPARE(error.column, column);
        // The reason comes from the JSON library, whose messages begin with an exception name in
        // brackets; the user must not get to see that part.
        QVERIFY2(error.reason.contains(reason) && !error.reason.contains(QStringLiteral("json.exception")),
                 qPrintable(error.reason));
        QVERIFY(error.text().startsWith(QStringLiteral("line %1, column %2: ").arg(line).arg(column)));
        // The error argument may be left out, and valid text gives a result that tests as true.
        QVERIFY(parseJsonText(R"({"a":[2.0]})"));
    }

    void brokenFileIsMendedAsText()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("appsettings.Production.json"));
        // A trailing comma, and text the mending must not touch (an accent and a no-break space).
        const QByteArray broken = "{\n  \"Logging\": {\n    \"Level\": \"Info\",\n  },\n"
                                  "  \"Name\": \"Presse\xc2\xa0\xc3\xa9\"\n}\n";
        writeFile(path, broken);
        StationWindow station({QStringLiteral("jsonEditorPage")});
        JsonEditorPage *page = openEditor(station, path);
        QVERIFY(page);
        QVERIFY(page->isTextMode());
        // toPlainText() would turn the no-break space into an ordinary one and hide a loss, so the
        // raw text is compared. It separates lines with a paragraph separator, which is changed
        // back first.
        QCOMPARE(page->textEditor()->document()->toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')),
                 QString::fromUtf8(broken));
        const QString problem = path + QStringLiteral(" is not valid JSON: line 4, column 3: ");
        QVERIFY2(page->problem().startsWith(problem), qPrintable(page->problem()));
        QCOMPARE(station.banner(), page->problem());
        // The cursor waits where the reader stopped.
        QCOMPARE(page->textEditor()->textCursor().blockNumber(), 3);
        QCOMPARE(page->textEditor()->textCursor().positionInBlock(), 2);
        QVERIFY(page->saveButton()->isEnabled());
        QVERIFY(page->modeButton()->isEnabled());
        QTest::qWait(300);
        saveScreenshot(&station.window, "json-editor-text");

        // Saved while broken: the place is shown again and nothing is written.
        QTextCursor elsewhere(page->textEditor()->document());
        // The cursor is first taken to the start of the text; otherwise finding it at the error
        // again would prove nothing.
        page->textEditor()->setTextCursor(elsewhere);
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        // That nothing happens cannot be waited for, so a save that went through wrongly gets a
        // moment to show itself before the checks.
        QTest::qWait(100);
        QVERIFY(!station.result().has_value());
        QVERIFY(page->problem().startsWith(problem));
        QCOMPARE(page->textEditor()->textCursor().blockNumber(), 3);
        QCOMPARE(readAll(path), broken);
        // Nor can the tree show it.
        QTest::mouseClick(page->modeButton(), Qt::LeftButton);
        QVERIFY(page->isTextMode());

        // The comma taken away as the technician does it.
        QTextCursor afterComma(page->textEditor()->document()->findBlockByNumber(2));
        afterComma.movePosition(QTextCursor::EndOfBlock);
        page->textEditor()->setTextCursor(afterComma);
        QTest::keyClick(page->textEditor(), Qt::Key_Backspace);
        // The edit alone clears the problem: the text is judged again as it changes, without a
        // button being pressed.
        QCOMPARE(page->problem(), QString());
        QVERIFY(saveAndLeave(station, page));
        QCOMPARE(QString::fromUtf8(readAll(path)),
                 QStringLiteral("{\"Logging\":{\"Level\":\"Info\"},\"Name\":\"Presse\u00A0\u00E9\"}"));
    }

    void treeAndTextSwitch()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        writeFile(path, kDocument);
        StationWindow station({QStringLiteral("jsonEditorPage")});
        JsonEditorPage *page = openEditor(station, path);
        QVERIFY(page);
        QVERIFY(!page->isTextMode());
        QCOMPARE(page->modeButton()->text(), QStringLiteral("As text"));
        QTest::mouseClick(page->modeButton(), Qt::LeftButton);
        QVERIFY(page->isTextMode());
        QCOMPARE(page->modeButton()->text(), QStringLiteral("As tree"));
        QVERIFY(page->addButton()->isHidden() && page->removeButton()->isHidden() && page->kindBox()->isHidden());
        QPlainTextEdit *text = page->textEditor();
        // The text view is laid out with four spaces per level, whatever the layout of the file,
        // and 2.0 keeps its decimal.
        QVERIFY(text->toPlainText().contains(QStringLiteral("\n    \"ratio\": 2.0,\n")));
        // Only looked at: "Save" would still write the file as it was read.
        QCOMPARE(page->editedText(), kDocument);

        // Typed over: 2.0 becomes 2.5.
        const int at = int(text->toPlainText().indexOf(QStringLiteral("2.0")));
        // Positions at+2 to at+3 hold only the 0 of 2.0, so the typed 5 replaces it and gives 2.5.
        QTextCursor cursor(text->document());
        cursor.setPosition(at + 2);
        cursor.setPosition(at + 3, QTextCursor::KeepAnchor);
        text->setTextCursor(cursor);
        QTest::keyClicks(text, QStringLiteral("5"));
        QVERIFY(page->editedText().contains(R"("ratio":2.5,)"));

        // Broken for a moment: the tree is refused with the place.
        QTest::keyClicks(text, QStringLiteral(" x"));
        QVERIFY2(page->problem().contains(QStringLiteral(" is not valid JSON: line 4, column ")), qPrintable(page->problem()));
        QTest::mouseClick(page->modeButton(), Qt::LeftButton);
        QVERIFY(page->isTextMode());
        QCOMPARE(station.banner(), page->problem());
        // The cursor went to the stray word: it goes as the technician takes it away.
        QCOMPARE(text->textCursor().block().text().mid(text->textCursor().positionInBlock()), QStringLiteral("x,"));
        // The cursor stands just before the x: Delete takes the x, Backspace the space before it,
        // and the line reads 2.5 again.
        QTest::keyClick(text, Qt::Key_Delete);
        QTest::keyClick(text, Qt::Key_Backspace);

        QTest::mouseClick(page->modeButton(), Qt::LeftButton);
        QVERIFY(!page->isTextMode());
        QVERIFY(page->addButton()->isVisible());
        QCOMPARE(member(page->model(), "ratio", JsonTreeModel::valueColumn).data().toString(), QStringLiteral("2.5"));
        QCOMPARE(member(page->model(), "name", JsonTreeModel::valueColumn).data().toString(), QStringLiteral("Presse atelier é"));
        QVERIFY(saveAndLeave(station, page));
        QCOMPARE(QString::fromUtf8(readAll(path)),
                 QStringLiteral(R"({"name":"Presse atelier é","port":2,"ratio":2.5,"aliases":["a",{"deep":null}],"enabled":true})"));
    }

    void backAfterRepairsWritesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        writeFile(path, kDocument);
        StationWindow station({QStringLiteral("jsonEditorPage")});
        JsonEditorPage *page = openEditor(station, path);
        QVERIFY(page);
        // Repairs of each kind are piled up: an item added, a number made a text and then removed,
        // and at last a text broken by a stray brace.
        tapRow(page, member(page->model(), "aliases"));
        QTest::mouseClick(page->addButton(), Qt::LeftButton);
        tapRow(page, member(page->model(), "ratio"));
        chooseKind(page, JsonKind::text);
        QTest::mouseClick(page->removeButton(), Qt::LeftButton);
        QTest::mouseClick(page->modeButton(), Qt::LeftButton);
        QTest::keyClicks(page->textEditor(), QStringLiteral("{"));
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("backButton")), Qt::LeftButton);
        // Going back also leaves a result, even with broken text on the page. That the page closed
        // therefore does not mean it saved; only the comparison of the file, byte for byte, shows
        // that nothing was written.
        QTRY_VERIFY(station.result().has_value());
        QCOMPARE(readAll(path), kDocument);
    }
};

STATION_TEST_MAIN(TestJsonEditor)
#include "tst_json_editor.moc"
