/*
 * Sends scripts of key strokes, at the pace of a wedge scanner or of a person, to scanning pages
 * and the scanner page, and checks the codes, buffers, focus, routes and log lines that result. A
 * script is turned into key events, which go to whichever widget holds the focus, and a spy on
 * codeScanned collects what the page made of them. PageHost serves pages shown on their own,
 * ScaffoldWindow pages that live in a navigator. Keys typed before the window is active and the
 * focus has settled could land elsewhere, so the tests poll for that state first.
 */
#include "key_typing.h"
#include "app/scan_path.h"
#include "core/platform/platform.h"
#include "core/station/station.h"
#include "core/workflow/scan_router.h"
#include "log_listener.h"
#include "screenshot.h"
#include "test_main.h"
#include "ui/scan/scan_routes.h"
#include "ui/scan/scanner_page.h"
#include "ui/scan/scanner_request.h"
#include "ui/scan/show_scanner_page.h"
#include "ui/shell/base_scaffold.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"
#include "ui/shell/overlay_host.h"
#include "ui/shell/route_table.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <optional>

namespace {

/// One key stroke as a keyboard-wedge scanner (or a person) makes it.
struct Stroke {
    QString text;
    // Stays Key_unknown only until strokes() has picked a branch; each branch there sets a key.
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers;
    bool releaseOnly = false;
};

/// Reads a key script: every character is one key-down + key-up; "⇧" holds Shift for the next
/// character, "↑" sends only the key-up of the next character, "⌁" is a key without a character (F5).
/// "\r" is the Return key, "⏎" the keypad's Enter and "␍" a bare carriage return (Ctrl+M); all three
/// report the text "\r".
QList<Stroke> strokes(const QString &script)
{
    QList<Stroke> result;
    // Both flags outlive the marker character that sets them and are cleared once a stroke is
    // appended, so they hold for one stroke. The markers add no stroke of their own: "⇧\t" is two
    // characters but one stroke.
    bool shift = false;
    bool releaseOnly = false;
    for (const QChar c : script) {
        if (c == QChar(0x21E7)) {
            shift = true;
            continue;
        }
        if (c == QChar(0x2191)) {
            releaseOnly = true;
            continue;
        }
        Stroke stroke;
        stroke.releaseOnly = releaseOnly;
        if (shift)
            stroke.modifiers |= Qt::ShiftModifier;
        if (c == QChar(0x2301)) {
            // The text is left empty, which is what tells this key apart from those a page can add
            // to its buffer.
            stroke.key = Qt::Key_F5;
        } else if (c == QLatin1Char('\n')) {
            // What a scanner set up for line feeds sends: Ctrl+J.
            stroke.key = Qt::Key_J;
            stroke.modifiers |= Qt::ControlModifier;
            stroke.text = QStringLiteral("\n");
        } else if (c == QLatin1Char('\r')) {
            stroke.key = Qt::Key_Return;
            stroke.text = QStringLiteral("\r");
        } else if (c == QChar(0x23CE)) {
            stroke.key = Qt::Key_Enter;
            stroke.modifiers |= Qt::KeypadModifier;
            stroke.text = QStringLiteral("\r");
        } else if (c == QChar(0x240D)) {
            stroke.key = Qt::Key_M;
            stroke.modifiers |= Qt::ControlModifier;
            stroke.text = QStringLiteral("\r");
        } else if (c == QLatin1Char('\t')) {
            // Qt reports Shift+Tab as Key_Backtab rather than as Key_Tab with Shift. The text
            // stays "\t", so a page that looked at the text alone would take both for the end of a
            // code.
            stroke.key = shift ? Qt::Key_Backtab : Qt::Key_Tab;
            stroke.text = QStringLiteral("\t");
        } else {
            // Qt's key values for printable Latin characters are the code points of the upper case
            // form: 'a' becomes 0x41, Key_A, while the text keeps the lower case. A raw "\x01" in
            // a script also ends up here, as key value 1 with the control character as text and no
            // Ctrl modifier.
            stroke.key = Qt::Key(c.toUpper().unicode());
            stroke.text = c;
        }
        result.append(stroke);
        shift = false;
        releaseOnly = false;
    }
    return result;
}

/// Types the script where the keyboard would put it: into the focused widget, `paceMs` a key.
void type(const QString &script, QWidget *fallback, int paceMs = KeyTyping::kScannerMs)
{
    for (const Stroke &stroke : strokes(script)) {
        // The focus is looked up again for each key, because a code completed halfway through a
        // script can bring another page to the front. The rest of the script then goes to that
        // page. The fallback counts only while no widget has the focus.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : fallback;
        KeyTyping::sendKey(target, stroke.key, stroke.text, stroke.modifiers, paceMs, stroke.releaseOnly);
    }
}

QStringList codesOf(const QSignalSpy &spy)
{
    // Takes the first argument of each emission, in the order they came. Comparing the whole list
    // therefore also catches a code too many, an empty code or a wrong order.
    QStringList codes;
    for (const QList<QVariant> &call : spy)
        codes << call.at(0).toString();
    return codes;
}

/// A scanning page with one input field that notes each line end a person gave the field.
class FieldPage : public BaseScaffold
{
public:
    FieldPage(const PageContext &context)
        : BaseScaffold(context, QStringLiteral("Scan"))
        , field(new QLineEdit)
    {
        contentLayout()->addWidget(field);
    }

    QLineEdit *field;
    int submitted = 0;

protected:
    void onFieldSubmitted(QWidget *submittedField) override
    {
        // Line ends reported for any other widget are not counted, so the number stands for this
        // field alone.
        if (submittedField == field)
            ++submitted;
    }
};

/// A page of a route these tests do not look into: blank, and it takes the keyboard focus.
QWidget *blankPage(const QString &name)
{
    auto *blank = new QWidget;
    blank->setObjectName(name);
    // A plain QWidget has Qt::NoFocus by default; StrongFocus lets the page take the focus by Tab
    // and by click.
    blank->setFocusPolicy(Qt::StrongFocus);
    return blank;
}

/// What a page shown on its own works with: a station without deployment values and a navigator
/// (never shown) for the pages a scanned code opens, each of them blank.
class PageHost
{
public:
    PageHost()
        : navigator(scans,
                    [](const PageContext &, const QString &name, const QVariant &) { return blankPage(name); })
    {
        // Runs in the constructor body, when station, scans and navigator all exist.
        connectScanPath(scans, navigator, station.scanFeedback());
    }

    // A Navigator is a widget and cannot be copied, so the context refers to the one in this host.
    // Pages built from it must go first, which is why tests declare the host before the page.
    PageContext context() { return PageContext{navigator, scans}; }

    // The declaration order is the construction order: scans is built from station and navigator
    // from scans. Moving one of them up would hand an unbuilt object to the next.
    Station station{DeploymentConfig{}};
    ScanRouter scans{station};
    Navigator navigator;
};

/// A window holding one navigator over a station of its own; the scanner route is real, every
/// other route a blank page.
class ScaffoldWindow
{
public:
    ScaffoldWindow()
    {
        // The routes are filled before the navigator exists, because its builder looks the scanner
        // page up in this table on each call.
        addScanRoutes(routes, station);
        window.resize(1280, 800);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        OverlayHost::install(&window, station.paperTrail());
        // The lambda captures this and reads routes later, whenever a page is pushed, so the
        // ScaffoldWindow has to stay where it was built.
        navigator = new Navigator(scans, [this](const PageContext &context, const QString &name,
                                                         const QVariant &argument) -> QWidget * {
            if (name == QLatin1String("scannerPage"))
                return routes.build(context, name, argument);
            return blankPage(name);
        });
        connectScanPath(scans, *navigator, station.scanFeedback());
        layout->addWidget(navigator);
        // Puts a route at the bottom of the stack. Once a scanner page has closed, currentRoute()
        // is "home" again, which the tests wait for.
        [[maybe_unused]] auto home = navigator->push(QStringLiteral("home"));
        window.show();
        QApplication::setActiveWindow(&window);
    }
    // The pages go before the station they work for.
    ~ScaffoldWindow() { delete navigator; }

    PageContext context() { return PageContext{*navigator, scans}; }

    /// A scanning page in front with the keyboard's focus; null when the window never became active.
    BaseScaffold *scanPageInFront()
    {
        if (!QTest::qWaitForWindowActive(&window))
            return nullptr;
        // The page goes onto the stack directly instead of through push(), since the builder above
        // would give a blank page for any route but the scanner's.
        auto *page = new BaseScaffold(context(), QStringLiteral("Scan"));
        navigator->addWidget(page);
        navigator->setCurrentWidget(page);
        // Shown is not yet focused, so the focus is polled for. Callers must check the pointer:
        // null here means that keys typed next would miss the page.
        return QTest::qWaitFor([page] { return QApplication::focusWidget() == page; }) ? page : nullptr;
    }

    // Members go in reverse order, so window, and with it any page still below it, is destroyed
    // while routes, scans and station are alive.
    Station station{DeploymentConfig{}};
    ScanRouter scans{station};
    RouteTable routes;
    QWidget window;
    Navigator *navigator = nullptr;
};

} // namespace

// Holds no members: each test builds its own station and window, so no buffer, route or focus
// carries over from one test or row to the next.
class TestBaseScaffold : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once for each row.
    // A new case is one more addRow, with no change to the test itself.
    void keySequences_data();
    void keySequences();
    void logsEveryKeptKeyAndEveryCode();
    void keysIntoAField_data();
    void keysIntoAField();
    void lineEndsSecondHalfOnTheNextPageIsNoCode();
    void takesTheFocusBackWhenADialogCloses();
    void readsKeysSentToTheWindowItself();
    void ignoresKeysWhileADialogIsOpen();

    void desktopScannerPageShowsTheTitleAndOptionalInputRow_data();
    void desktopScannerPageShowsTheTitleAndOptionalInputRow();
    void wedgeScanClosesTheScannerPageAsNoCameraRead_data();
    void wedgeScanClosesTheScannerPageAsNoCameraRead();
    void typedCodeIsSentManually();
    void goingBackGivesNoCode();
    void scannerArgumentOfTheWrongKindFailsBeforeThePageIsBuilt_data();
    void scannerArgumentOfTheWrongKindFailsBeforeThePageIsBuilt();
};

void TestBaseScaffold::keySequences_data()
{
    // The script is in the notation of strokes(). The last column is what keyBuffer() must hold
    // once the script is through, so a row can also show that keys were kept without completing a
    // code.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("bufferAfter");

    // "=::=" opens a code and ":==:" closes it without any line end. Neither is part of the code,
    // and the buffer is empty afterwards.
    QTest::addRow("prefix and postfix") << "=::=AB1:==:" << QStringList{"AB1"} << "";
    QTest::addRow("text before the prefix is dropped") << "xy=::=42\n" << QStringList{"42"} << "";
    QTest::addRow("line feed without framing") << "42\n" << QStringList{"42"} << "";
    QTest::addRow("tab ends the code and is not part of it") << "42\t" << QStringList{"42"} << "";
    // The control character is not added to the buffer, and it does not end the code: "42" is
    // still waiting for its completion.
    QTest::addRow("ctrl+a is neither kept nor completes") << "42\x01" << QStringList{} << "42";
    QTest::addRow("return key ends the code") << "SG30001\r" << QStringList{"SG30001"} << "";
    QTest::addRow("keypad enter ends the code") << "SG30001⏎" << QStringList{"SG30001"} << "";
    // The return completes "A1" and empties the buffer, so the line feed behind it finds nothing
    // to complete. Were an empty buffer to count, this script would give four codes instead of
    // two.
    QTest::addRow("return then line feed (CR LF scanner)") << "A1\r\nB2\r\n" << QStringList{"A1", "B2"} << "";
    QTest::addRow("line feed then return (LF CR scanner)") << "A1\n\rB2\n\r" << QStringList{"A1", "B2"} << "";
    QTest::addRow("bare carriage return ends the code") << "42␍" << QStringList{"42"} << "";
    QTest::addRow("bare carriage return then line feed") << "42␍\n" << QStringList{"42"} << "";
    QTest::addRow("line feed after a line feed is no code") << "42\n\n" << QStringList{"42"} << "";
    QTest::addRow("return return is one code") << "42\r\r" << QStringList{"42"} << "";
    QTest::addRow("return on an empty buffer is no code") << "\r" << QStringList{} << "";
    // Shift makes a difference for tab only: shifted return and shifted line feed complete the
    // code, while shifted tab, further down, leaves "42" in the buffer.
    QTest::addRow("shifted return completes what is there") << "42⇧\r" << QStringList{"42"} << "";
    QTest::addRow("lone line feed is no code") << "\n" << QStringList{} << "";
    QTest::addRow("shifted line feed on an empty buffer") << "⇧\n" << QStringList{} << "";
    QTest::addRow("shifted tab is neither kept nor completes") << "42⇧\t" << QStringList{} << "42";
    QTest::addRow("shifted line feed completes what is there") << "42⇧\n" << QStringList{"42"} << "";
    // If releases counted like presses, this row would give the code "42".
    QTest::addRow("key-ups change nothing") << "↑4↑2↑\n" << QStringList{} << "";
    QTest::addRow("keys without a character change nothing") << "4⌁2" << QStringList{} << "42";
    // The prefix drops the "12" before it and is itself not kept, so only "34" is left.
    QTest::addRow("prefix inside a code restarts it") << "12=::=34" << QStringList{} << "34";
    QTest::addRow("two framed codes in a row") << "=::=A:==:=::=B:==:" << QStringList{"A", "B"} << "";
    QTest::addRow("postfix without prefix") << "PB123:==:" << QStringList{"PB123"} << "";
    // Framing does not make a code by itself: without postfix or line end the digits stay in the
    // buffer, already stripped of the prefix.
    QTest::addRow("no completion yet") << "=::=12345" << QStringList{} << "12345";
}

void TestBaseScaffold::keySequences()
{
    QFETCH(QString, script);
    QFETCH(QStringList, codes);
    QFETCH(QString, bufferAfter);

    PageHost host;
    BaseScaffold page(host.context(), QStringLiteral("Scan"));
    page.resize(1280, 800);
    page.show();
    QApplication::setActiveWindow(&page);
    QVERIFY(QTest::qWaitForWindowActive(&page));
    // The window being active is not enough. type() sends to the focused widget, so the page
    // itself must hold the focus before the first key.
    QTRY_COMPARE(QApplication::focusWidget(), &page);

    QSignalSpy spy(&page, &BaseScaffold::codeScanned);
    type(script, &page);
    // There is no waiting here: the codes have to be out by the time the last key has been
    // delivered.
    QCOMPARE(codesOf(spy), codes);
    QCOMPARE(page.keyBuffer(), bufferAfter);
}

void TestBaseScaffold::logsEveryKeptKeyAndEveryCode()
{
    PageHost host;
    // Listens before the page exists, so that no line the page writes is missed.
    LogListener log(host.station.paperTrail());
    BaseScaffold page(host.context(), QStringLiteral("Scan"));
    page.show();
    QApplication::setActiveWindow(&page);
    QVERIFY(QTest::qWaitForWindowActive(&page));

    type(QStringLiteral("=::=AB1:==:"), &page);
    QVERIFY(log.waitForMessage(QStringLiteral("QR or barcode (laser scanner): AB1")));
    // One line per kept key; the buffer as it stands after the key.
    QTRY_COMPARE(log.messages().filter(QStringLiteral("Keyboard buffer: ")).size(), 11);
    // The code itself is one line beside its keys' lines.
    QStringList codeLines = log.messages();
    // With the lines of the keys taken out, the one line of the code must be all that is left, so
    // a second report of the same scan would fail here.
    codeLines.removeIf([](const QString &line) { return line.startsWith(QLatin1String("Keyboard buffer: ")); });
    QCOMPARE(codeLines, QStringList{QStringLiteral("QR or barcode (laser scanner): AB1")});
    const QString first = log.messages().filter(QStringLiteral("Keyboard buffer: ")).first();
    // The buffer in the line already contains the key being logged: the first key "=" gives the
    // buffer "=", not an empty one.
    QVERIFY2(first.startsWith(QStringLiteral("Keyboard buffer: =, character: = logicalKey: ")), qPrintable(first));
    QVERIFY2(first.endsWith(QStringLiteral(" enter: false control: false, modifiers: false")), qPrintable(first));
    QVERIFY(first.contains(QStringLiteral(" physicalKey: ")));

    // A control key held with Shift is neither kept nor logged.
    log.clear();
    // The shifted tab goes first and "Z" after it. Once the line for "Z" has arrived, a line for
    // the tab would have been written too, so the count of one below is conclusive without a timed
    // wait. The buffer "Z" also shows that nothing of AB1 was left behind.
    type(QStringLiteral("⇧\t"), &page);
    type(QStringLiteral("Z"), &page);
    QVERIFY(log.waitForMessage(QStringLiteral(
        "Keyboard buffer: Z, character: Z logicalKey: Key_Z (0x5a) physicalKey: scan code 0x0 enter: false "
        "control: false, modifiers: false")));
    QCOMPARE(log.messages().filter(QStringLiteral("Keyboard buffer: ")).size(), 1);
}

void TestBaseScaffold::keysIntoAField_data()
{
    QTest::addColumn<QString>("before");   // what the field holds
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("paceMs");       // between keys
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("fieldAfter");
    QTest::addColumn<int>("submitted");    // line ends the field acted on

    // The pace is what separates the two: at a person's pace the keys belong to the field, while a
    // burst at scanner pace is taken as a scan even though the field has the focus.
    const int person = KeyTyping::kPersonMs;
    const int scanner = KeyTyping::kScannerMs;
    QTest::addRow("a person types 12.5 and Return") << "" << "12.5\r" << person << QStringList{} << "12.5" << 1;
    // The field keeps its "7": the control character adds no text to it, gives no code and does
    // not count as a line end.
    QTest::addRow("a person's Ctrl+A stays out of codes") << "7" << "\x01" << person << QStringList{} << "7" << 0;
    QTest::addRow("Return on the field") << "7" << "\r" << person << QStringList{} << "7" << 1;
    // The burst must leave no trace in the field: "7" stays "7" and does not become "7PB123". Its
    // Return completes the code and is not passed on as a line end, hence 0.
    QTest::addRow("a scanner burst is a scan, the field as it was") << "7" << "PB123\r" << scanner
                                                                    << QStringList{"PB123"} << "7" << 0;
    // The prefix is dropped and Return ends the code without a postfix. Were a key counted both by
    // the field and by the page, characters would show up twice in the code.
    QTest::addRow("a framed scan, each key counted once") << "" << "=::=PB123\r" << scanner << QStringList{"PB123"}
                                                          << "" << 0;
    // The line feed comes when the scan is already complete. It must give neither a second code
    // nor a line end for the field.
    QTest::addRow("a burst with CR LF") << "" << "PB123\r\n" << scanner << QStringList{"PB123"} << "" << 0;
}

void TestBaseScaffold::keysIntoAField()
{
    QFETCH(QString, before);
    QFETCH(QString, script);
    QFETCH(int, paceMs);
    QFETCH(QStringList, codes);
    QFETCH(QString, fieldAfter);
    QFETCH(int, submitted);

    PageHost host;
    FieldPage page(host.context());
    page.field->setText(before);
    page.show();
    QApplication::setActiveWindow(&page);
    QVERIFY(QTest::qWaitForWindowActive(&page));
    page.field->setFocus();
    // The field, not the page, has to hold the focus here, since these rows are about keys that
    // reach the page by way of a field.
    QTRY_COMPARE(QApplication::focusWidget(), page.field);

    QSignalSpy spy(&page, &BaseScaffold::codeScanned);
    type(script, &page, paceMs);
    // Leaves time for anything that happens after the last key, so that a late second code or line
    // end is still counted below.
    QTest::qWait(50);
    QCOMPARE(codesOf(spy), codes);
    QCOMPARE(page.field->text(), fieldAfter);
    QCOMPARE(page.submitted, submitted);
}

void TestBaseScaffold::lineEndsSecondHalfOnTheNextPageIsNoCode()
{
    // Every route is a scanning page: the CR opens the next one, which then gets the LF.
    Station station{DeploymentConfig{}};
    // ScaffoldWindow is no use here: its routes other than the scanner's are blank pages, and a
    // blank page would swallow the line feed without showing whether it counts as a code.
    ScanRouter scans{station};
    QWidget window;
    window.resize(1280, 800);
    auto *layout = new QVBoxLayout(&window);
    auto *navigator = new Navigator(scans, [](const PageContext &context, const QString &name, const QVariant &) {
        return new BaseScaffold(context, name);
    });
    connectScanPath(scans, *navigator, station.scanFeedback());
    layout->addWidget(navigator);
    [[maybe_unused]] auto home = navigator->push(QStringLiteral("home"));
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_COMPARE(QApplication::focusWidget(), navigator->currentPage());

    // The return completes the code on the home page and the route it opens comes to the front.
    // The line feed then goes to whatever has the focus at that moment, with an empty buffer
    // behind it.
    type(QStringLiteral("SG30001\r\n"), navigator->currentPage());
    type(QStringLiteral("\r\r"), navigator->currentPage());
    QTest::qWait(50);
    // One scan opens one page. Had the line feed or one of the two later returns counted as a
    // code, there would be more than these two routes.
    QCOMPARE(navigator->routeNames(), (QStringList{"home", "checkBarcodeOrQrCodePage"}));
    // Deleting the navigator also takes it out of its parent window, so the window does not delete
    // it a second time.
    delete navigator;
}

void TestBaseScaffold::takesTheFocusBackWhenADialogCloses()
{
    // The variable is the whole window; the Station itself is its member, hence station.station in
    // the tests that need the log.
    ScaffoldWindow station;
    BaseScaffold *page = station.scanPageInFront();
    QVERIFY(page);
    QSignalSpy spy(page, &BaseScaffold::codeScanned);
    // Focus lost before the dialog came up: closing it must still bring the keys back here.
    page->clearFocus();
    QCOMPARE(QApplication::focusWidget(), nullptr);

    [[maybe_unused]] auto dialog = Dialogs::showWarningDialog(page, QStringLiteral("Label printer offline"));
    OverlayHost *host = OverlayHost::forWidget(page);
    QTRY_COMPARE(host->openDialogs(), 1);
    // Closes the dialog from code, without a click or key that might move the focus by itself.
    host->topDialog()->finish(false);
    QTRY_COMPARE(host->openDialogs(), 0);

    // This check carries the test: type() would fall back to the page if nothing had the focus, so
    // the codes alone would not show that the focus came back.
    QTRY_COMPARE(QApplication::focusWidget(), page);
    type(QStringLiteral("=::=42:==:"), page);
    QCOMPARE(codesOf(spy), QStringList{QStringLiteral("42")});
}

// A focused page that goes away can leave the focus on the window or the page stack: a scanner's
// keys then go there, and the page in front must still read them; once in front again, it takes
// the focus back.
void TestBaseScaffold::readsKeysSentToTheWindowItself()
{
    ScaffoldWindow station;
    BaseScaffold *page = station.scanPageInFront();
    QVERIFY(page);
    QSignalSpy spy(page, &BaseScaffold::codeScanned);
    // Runs once with the focus on the window and once with it on the page stack. The keys are sent
    // to that holder and not to the page, and the page in front must read them all the same.
    for (QWidget *holder : std::initializer_list<QWidget *>{&station.window, station.navigator}) {
        holder->setFocusPolicy(Qt::StrongFocus);
        holder->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), holder);
        type(QStringLiteral("=::=42:==:"), holder);
        // The scan opened the scan-and-route page; this page comes to the front again for the next.
        station.navigator->setCurrentWidget(page);
    }
    // One "42" from each holder. A missing entry means that one of the two was not read, a further
    // one that keys were read twice.
    QCOMPARE(codesOf(spy), (QStringList{QStringLiteral("42"), QStringLiteral("42")}));

    auto *above = new BaseScaffold(station.context(), QStringLiteral("Above"));
    station.navigator->addWidget(above);
    station.navigator->setCurrentWidget(above);
    QTRY_COMPARE(QApplication::focusWidget(), above);
    // Takes the focus away from the upper page before the switch. The page coming to the front
    // then has no focused neighbour to inherit from and must take the focus itself.
    station.window.setFocus();
    station.navigator->setCurrentWidget(page);
    QTRY_COMPARE(QApplication::focusWidget(), page);
}

void TestBaseScaffold::ignoresKeysWhileADialogIsOpen()
{
    ScaffoldWindow station;
    BaseScaffold *page = station.scanPageInFront();
    QVERIFY(page);
    QSignalSpy spy(page, &BaseScaffold::codeScanned);

    [[maybe_unused]] auto dialog = Dialogs::showWarningDialog(page, QStringLiteral("Scan again"));
    OverlayHost *host = OverlayHost::forWidget(page);
    QTRY_COMPARE(host->openDialogs(), 1);
    QTRY_VERIFY(QApplication::focusWidget() != page);
    // The keys go to whatever the dialog gave the focus to, or to the page if nothing has it.
    // Without the dialog "12\n" would be a complete code.
    type(QStringLiteral("12\n"), page);
    QCOMPARE(spy.size(), 0);
    // The buffer matters as much as the signal: a "12" kept while the dialog was open would end up
    // in front of the next scan.
    QCOMPARE(page->keyBuffer(), QString());
    host->topDialog()->finish(false);
    QTRY_COMPARE(host->openDialogs(), 0);
    QTRY_COMPARE(QApplication::focusWidget(), page);
}

void TestBaseScaffold::desktopScannerPageShowsTheTitleAndOptionalInputRow_data()
{
    QTest::addColumn<bool>("manualInputAllowed");
    QTest::addRow("title only") << false;
    QTest::addRow("with manual input") << true;
}

void TestBaseScaffold::desktopScannerPageShowsTheTitleAndOptionalInputRow()
{
    QFETCH(bool, manualInputAllowed);
    PageHost host;
    // The page is built directly from a request, without a route, so the test needs neither an
    // active window nor a code.
    ScannerPage page(host.context(), ScannerRequest{QStringLiteral("Scan box label"), manualInputAllowed},
                     host.station.platform());
    page.resize(1280, 800);
    page.show();
    // What follows describes the page as it looks without a camera, so this has to hold first.
    QVERIFY(!page.hasCamera());
    auto *title = page.findChild<QLabel *>(QStringLiteral("scannerTitle"));
    QVERIFY(title);
    QCOMPARE(title->text(), QStringLiteral("Scan box label"));
    QCOMPARE(title->font().pointSize(), 28);

    auto *input = page.findChild<QLineEdit *>(QStringLiteral("manualInput"));
    auto *send = page.findChild<QPushButton *>(QStringLiteral("manualSend"));
    // Field and button come as a pair: both exist when manual input is allowed and neither when it
    // is not.
    QCOMPARE(input != nullptr, manualInputAllowed);
    QCOMPARE(send != nullptr, manualInputAllowed);
    if (!manualInputAllowed)
        return;
    QCOMPARE(send->text(), QStringLiteral("->"));
    // The button follows the field on every change: disabled when empty, enabled by the first
    // character, disabled again once Backspace has removed it.
    QVERIFY(!send->isEnabled());
    QTest::keyClicks(input, QStringLiteral("P"));
    QVERIFY(send->isEnabled());
    QTest::keyClick(input, Qt::Key_Backspace);
    QVERIFY(!send->isEnabled());
    QVERIFY(send->height() >= 64);
    saveScreenshot(&page, "scanner-page-manual");
}

void TestBaseScaffold::wedgeScanClosesTheScannerPageAsNoCameraRead_data()
{
    QTest::addColumn<bool>("cameraReadBefore");
    QTest::addRow("after a camera read") << true;
    QTest::addRow("after a wedge read") << false;
}

// Reads two codes one after the other, the first by camera or wedge, the second always by wedge.
// The camera flag of the first must not stick to the second.
void TestBaseScaffold::wedgeScanClosesTheScannerPageAsNoCameraRead()
{
    QFETCH(bool, cameraReadBefore);
    ScaffoldWindow station;
    LogListener log(station.station.paperTrail());
    QVERIFY(QTest::qWaitForWindowActive(&station.window));

    // An earlier scanner page read its code one way or the other.
    auto earlier = showScannerPage(*station.navigator, QStringLiteral("Scan"), true);
    // The call has only started the scan and its task is still open. Waiting for the result at
    // this point would block, because no code has been given yet.
    QTRY_COMPARE(station.navigator->currentRoute(), QStringLiteral("scannerPage"));
    if (cameraReadBefore) {
        auto *scanner = qobject_cast<ScannerPage *>(station.navigator->currentPage());
        QVERIFY(scanner);
        // Stands in for a camera read: the second argument names the source, and fromCamera must
        // come out true for it.
        scanner->sendCode(QStringLiteral("PB20001"), QStringLiteral("camera"));
    } else {
        // The wedge branch needs the focus on the scanner page, as type() sends its keys there.
        // The camera branch calls the page directly and does not.
        QTRY_VERIFY(qobject_cast<ScannerPage *>(QApplication::focusWidget()));
        type(QStringLiteral("=::=PB20001:==:"), station.navigator->currentPage());
    }
    // Runs the event loop until the task is done. The optional is checked before it is read, since
    // leaving the page without a code gives an empty one.
    const std::optional<ScannedCode> first = QCoro::waitFor(earlier);
    QVERIFY(first);
    QCOMPARE(first->fromCamera, cameraReadBefore);
    // The first scanner page must be gone before the second opens, or the route check after the
    // next call could match the old page.
    QTRY_COMPARE(station.navigator->currentRoute(), QStringLiteral("home"));

    auto scan = showScannerPage(*station.navigator, QStringLiteral("Scan"), true);
    QTRY_COMPARE(station.navigator->currentRoute(), QStringLiteral("scannerPage"));
    QTRY_VERIFY(qobject_cast<ScannerPage *>(QApplication::focusWidget()));
    type(QStringLiteral("=::=SG30003:==:"), station.navigator->currentPage());

    const std::optional<ScannedCode> code = QCoro::waitFor(scan);
    QVERIFY(code);
    QCOMPARE(code->code, QStringLiteral("SG30003"));
    // Whatever the page before read with, the wedge scanner is no camera.
    QCOMPARE(code->fromCamera, false);
    QCOMPARE(station.navigator->currentRoute(), QStringLiteral("home"));
    QVERIFY(log.waitForMessage(QStringLiteral("QR or barcode (laser scanner): SG30003")));
}

void TestBaseScaffold::typedCodeIsSentManually()
{
    ScaffoldWindow station;
    LogListener log(station.station.paperTrail());
    auto scan = showScannerPage(*station.navigator, QStringLiteral("Scan"), true);
    QTRY_COMPARE(station.navigator->currentRoute(), QStringLiteral("scannerPage"));
    QWidget *page = station.navigator->currentPage();
    auto *input = page->findChild<QLineEdit *>(QStringLiteral("manualInput"));
    QTest::keyClicks(input, QStringLiteral("PB123"));
    // Sends the text with the button, so no line end is involved and the wedge reading plays no
    // part.
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("manualSend")), Qt::LeftButton);

    const std::optional<ScannedCode> code = QCoro::waitFor(scan);
    QVERIFY(code);
    QCOMPARE(code->code, QStringLiteral("PB123"));
    // A typed code is never taken for a camera read.
    QCOMPARE(code->fromCamera, false);
    // The log names the source too: the same kind of line says "laser scanner" for a wedge read
    // and "manually" for this one.
    QVERIFY(log.waitForMessage(QStringLiteral("QR or barcode (manually): PB123")));
}

void TestBaseScaffold::goingBackGivesNoCode()
{
    ScaffoldWindow station;
    auto scan = showScannerPage(*station.navigator, QStringLiteral("Scan"));
    QTRY_COMPARE(station.navigator->currentRoute(), QStringLiteral("scannerPage"));
    QWidget *page = station.navigator->currentPage();
    // The third argument was left out of the call, and the page then comes without manual input.
    QVERIFY(!page->findChild<QLineEdit *>(QStringLiteral("manualInput")));
    auto *back = page->findChild<QPushButton *>(QStringLiteral("backButton"));
    QVERIFY(back);
    QTest::mouseClick(back, Qt::LeftButton);
    // Going back still finishes the task. It ends with an empty optional, not with an exception or
    // an empty code.
    QVERIFY(!QCoro::waitFor(scan).has_value());
}

void TestBaseScaffold::scannerArgumentOfTheWrongKindFailsBeforeThePageIsBuilt_data()
{
    QTest::addColumn<QVariant>("argument");
    // None of these rows holds a ScannerRequest. Even the JSON text with the right field names is
    // refused, as it is not parsed into a request.
    QTest::addRow("title only") << QVariant(QStringLiteral("Scan"));
    QTest::addRow("request as JSON text")
        << QVariant(QStringLiteral(R"({"pageTitle": "Scan", "manualInputAllowed": true})"));
    QTest::addRow("no argument") << QVariant();
    QTest::addRow("flag only") << QVariant(true);
    QTest::addRow("a scanned code") << QVariant::fromValue(ScannedCode{QStringLiteral("PB123"), false});
}

void TestBaseScaffold::scannerArgumentOfTheWrongKindFailsBeforeThePageIsBuilt()
{
    QFETCH(QVariant, argument);
    ScaffoldWindow station;
    // The exception has to leave push() itself. One that only surfaced when a returned task is
    // awaited would not satisfy this macro.
    QVERIFY_THROWS_EXCEPTION(RouteArgumentError, station.navigator->push(QStringLiteral("scannerPage"), argument));
    // The failed push leaves the stack as it was, and the next line makes sure that no half-built
    // page is left anywhere below the window.
    QCOMPARE(station.navigator->routeNames(), QStringList{QStringLiteral("home")});
    QVERIFY(station.window.findChildren<ScannerPage *>().isEmpty());
}

// The moc include that follows is needed because a class with Q_OBJECT is defined in this .cpp and
// not in a header.
STATION_TEST_MAIN(TestBaseScaffold)
#include "tst_base_scaffold.moc"
