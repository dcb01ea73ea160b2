#include "log_listener.h"
#include "ui/scan/scanner_page.h"
#include "ui/shell/apps_routers.h"
#include "ui/shell/base_scaffold.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"
#include "ui/shell/overlay_host.h"
#include "core/data/json_parse_error.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <optional>

namespace {

/// Where QUILLON_SCREENSHOT_DIR is set, keeps a picture of the window for a person to look at.
void saveScreenshot(QWidget *widget, const char *name)
{
    const QString dir = qEnvironmentVariable("QUILLON_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        widget->grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

/// One key stroke as a keyboard-wedge scanner (or a person) makes it.
struct Stroke {
    QString text;
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers;
    bool releaseOnly = false;
};

/// Reads a key script: every character is one key-down + key-up; "⇧" holds Shift for the next
/// character, "↑" sends only the key-up of the next character, "⌁" is a key without a character (F5).
QList<Stroke> strokes(const QString &script)
{
    QList<Stroke> result;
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
            stroke.key = Qt::Key_F5;
        } else if (c == QLatin1Char('\n')) {
            // What a scanner set up for line feeds sends: Ctrl+J.
            stroke.key = Qt::Key_J;
            stroke.modifiers |= Qt::ControlModifier;
            stroke.text = QStringLiteral("\n");
        } else if (c == QLatin1Char('\r')) {
            stroke.key = Qt::Key_Return;
            stroke.text = QStringLiteral("\r");
        } else if (c == QLatin1Char('\t')) {
            stroke.key = shift ? Qt::Key_Backtab : Qt::Key_Tab;
            stroke.text = QStringLiteral("\t");
        } else {
            stroke.key = Qt::Key(c.toUpper().unicode());
            stroke.text = c;
        }
        result.append(stroke);
        shift = false;
        releaseOnly = false;
    }
    return result;
}

/// Types the script where the keyboard would put it: into the focused widget.
void type(const QString &script, QWidget *fallback)
{
    for (const Stroke &stroke : strokes(script)) {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : fallback;
        if (!stroke.releaseOnly)
            QTest::sendKeyEvent(QTest::Press, target, stroke.key, stroke.text, stroke.modifiers);
        QTest::sendKeyEvent(QTest::Release, target, stroke.key, stroke.text, stroke.modifiers);
    }
}

QStringList codesOf(const QSignalSpy &spy)
{
    QStringList codes;
    for (const QList<QVariant> &call : spy)
        codes << call.at(0).toString();
    return codes;
}

/// A window holding the one navigator; the scanner route is real, every other route a blank page.
class Station
{
public:
    Station()
    {
        window.resize(1280, 800);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator([](const QString &name, const QVariant &argument) -> QWidget * {
            if (name == QLatin1String("scannerPage"))
                return AppsRouters::generateRouters(name, argument);
            auto *blank = new QWidget;
            blank->setObjectName(name);
            blank->setFocusPolicy(Qt::StrongFocus);
            return blank;
        });
        layout->addWidget(navigator);
        NavigationService::setNavigator(navigator);
        [[maybe_unused]] auto home = navigator->push(QStringLiteral("home"));
        window.show();
        QApplication::setActiveWindow(&window);
    }
    ~Station() { NavigationService::setNavigator(nullptr); }

    QWidget window;
    Navigator *navigator = nullptr;
};

} // namespace

class TestBaseScaffold : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keySequences_data();
    void keySequences();
    void logsEveryKeptKeyAndEveryCode();
    void readsKeysTypedIntoAControlOfThePageOnce();
    void takesTheFocusBackWhenADialogCloses();
    void ignoresKeysWhileADialogIsOpen();

    void desktopScannerPageShowsTheTitleAndOptionalInputRow_data();
    void desktopScannerPageShowsTheTitleAndOptionalInputRow();
    void wedgeScanClosesTheScannerPageAndKeepsTheCameraFlag_data();
    void wedgeScanClosesTheScannerPageAndKeepsTheCameraFlag();
    void typedCodeIsSentManually();
    void goingBackGivesNoCode();
    void malformedScannerArgumentFailsBeforeThePageIsBuilt_data();
    void malformedScannerArgumentFailsBeforeThePageIsBuilt();
};

void TestBaseScaffold::keySequences_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("bufferAfter");

    QTest::addRow("prefix and postfix") << "=::=AB1:==:" << QStringList{"AB1"} << "";
    QTest::addRow("text before the prefix is dropped") << "xy=::=42\n" << QStringList{"42"} << "";
    QTest::addRow("line feed without framing") << "42\n" << QStringList{"42"} << "";
    QTest::addRow("tab completes and stays") << "42\t" << QStringList{"42\t"} << "";
    QTest::addRow("enter (carriage return) completes and stays") << "42\r" << QStringList{"42\r"} << "";
    QTest::addRow("lone line feed gives an empty code") << "\n" << QStringList{""} << "";
    QTest::addRow("shifted line feed on an empty buffer") << "⇧\n" << QStringList{} << "";
    QTest::addRow("shifted tab is neither kept nor completes") << "42⇧\t" << QStringList{} << "42";
    QTest::addRow("shifted line feed completes what is there") << "42⇧\n" << QStringList{"42"} << "";
    QTest::addRow("key-ups change nothing") << "↑4↑2↑\n" << QStringList{} << "";
    QTest::addRow("keys without a character change nothing") << "4⌁2" << QStringList{} << "42";
    QTest::addRow("prefix inside a code restarts it") << "12=::=34" << QStringList{} << "34";
    QTest::addRow("two framed codes in a row") << "=::=A:==:=::=B:==:" << QStringList{"A", "B"} << "";
    QTest::addRow("postfix without prefix") << "PB123:==:" << QStringList{"PB123"} << "";
    QTest::addRow("no completion yet") << "=::=12345" << QStringList{} << "12345";
}

void TestBaseScaffold::keySequences()
{
    QFETCH(QString, script);
    QFETCH(QStringList, codes);
    QFETCH(QString, bufferAfter);

    BaseScaffold page(QStringLiteral("Scan"));
    page.resize(1280, 800);
    page.show();
    QApplication::setActiveWindow(&page);
    QVERIFY(QTest::qWaitForWindowActive(&page));
    QTRY_COMPARE(QApplication::focusWidget(), &page);

    QSignalSpy spy(&page, &BaseScaffold::codeScanned);
    type(script, &page);
    QCOMPARE(codesOf(spy), codes);
    QCOMPARE(page.keyBuffer(), bufferAfter);
}

void TestBaseScaffold::logsEveryKeptKeyAndEveryCode()
{
    LogListener log;
    BaseScaffold page(QStringLiteral("Scan"));
    page.show();
    QApplication::setActiveWindow(&page);
    QVERIFY(QTest::qWaitForWindowActive(&page));

    type(QStringLiteral("=::=AB1:==:"), &page);
    QVERIFY(log.waitForMessage(QStringLiteral("QR or barcode (laser scanner): AB1")));
    QVERIFY(log.waitForMessage(QStringLiteral("Barcode: AB1, character: : control: false, modifiers: false")));
    // One line per kept key; the buffer as it stands after the key.
    QTRY_COMPARE(log.messages().filter(QStringLiteral("Keyboard buffer: ")).size(), 11);
    const QString first = log.messages().filter(QStringLiteral("Keyboard buffer: ")).first();
    QVERIFY2(first.startsWith(QStringLiteral("Keyboard buffer: =, character: = logicalKey: ")), qPrintable(first));
    QVERIFY2(first.endsWith(QStringLiteral(" enter: false control: false, modifiers: false")), qPrintable(first));
    QVERIFY(first.contains(QStringLiteral(" physicalKey: ")));

    // A control key held with Shift is neither kept nor logged.
    log.clear();
    type(QStringLiteral("⇧\t"), &page);
    type(QStringLiteral("Z"), &page);
    QVERIFY(log.waitForMessage(QStringLiteral(
        "Keyboard buffer: Z, character: Z logicalKey: Key_Z (0x5a) physicalKey: scan code 0x0 enter: false "
        "control: false, modifiers: false")));
    QCOMPARE(log.messages().filter(QStringLiteral("Keyboard buffer: ")).size(), 1);
}

void TestBaseScaffold::readsKeysTypedIntoAControlOfThePageOnce()
{
    BaseScaffold page(QStringLiteral("Scan"));
    auto *field = new QLineEdit;
    page.contentLayout()->addWidget(field);
    page.show();
    QApplication::setActiveWindow(&page);
    QVERIFY(QTest::qWaitForWindowActive(&page));
    field->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), field);

    QSignalSpy spy(&page, &BaseScaffold::codeScanned);
    // The field swallows characters and lets Enter climb to the page: each key must count once.
    type(QStringLiteral("=::=PB123\r"), &page);
    QCOMPARE(codesOf(spy), QStringList{QStringLiteral("PB123\r")});
    QCOMPARE(field->text(), QStringLiteral("=::=PB123"));
}

void TestBaseScaffold::takesTheFocusBackWhenADialogCloses()
{
    Station station;
    QVERIFY(QTest::qWaitForWindowActive(&station.window));
    auto *page = new BaseScaffold(QStringLiteral("Scan"));
    QSignalSpy spy(page, &BaseScaffold::codeScanned);
    station.navigator->addWidget(page);
    station.navigator->setCurrentWidget(page);
    QTRY_COMPARE(QApplication::focusWidget(), page);
    // Focus lost before the dialog came up: closing it must still bring the keys back here.
    page->clearFocus();
    QCOMPARE(QApplication::focusWidget(), nullptr);

    [[maybe_unused]] auto dialog = Dialogs::showWarningDialog(page, QStringLiteral("Label printer offline"));
    OverlayHost *host = OverlayHost::forWidget(page);
    QTRY_COMPARE(host->openDialogs(), 1);
    host->topDialog()->finish(false);
    QTRY_COMPARE(host->openDialogs(), 0);

    QTRY_COMPARE(QApplication::focusWidget(), page);
    type(QStringLiteral("=::=42:==:"), page);
    QCOMPARE(codesOf(spy), QStringList{QStringLiteral("42")});
}

void TestBaseScaffold::ignoresKeysWhileADialogIsOpen()
{
    Station station;
    QVERIFY(QTest::qWaitForWindowActive(&station.window));
    auto *page = new BaseScaffold(QStringLiteral("Scan"));
    QSignalSpy spy(page, &BaseScaffold::codeScanned);
    station.navigator->addWidget(page);
    station.navigator->setCurrentWidget(page);
    QTRY_COMPARE(QApplication::focusWidget(), page);

    [[maybe_unused]] auto dialog = Dialogs::showWarningDialog(page, QStringLiteral("Scan again"));
    OverlayHost *host = OverlayHost::forWidget(page);
    QTRY_COMPARE(host->openDialogs(), 1);
    QTRY_VERIFY(QApplication::focusWidget() != page);
    type(QStringLiteral("12\n"), page);
    QCOMPARE(spy.size(), 0);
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
    ScannerPage page(QStringLiteral("Scan box label"), manualInputAllowed);
    page.resize(1280, 800);
    page.show();
    QVERIFY(!page.hasCamera());
    auto *title = page.findChild<QLabel *>(QStringLiteral("scannerTitle"));
    QVERIFY(title);
    QCOMPARE(title->text(), QStringLiteral("Scan box label"));
    QCOMPARE(title->font().pointSize(), 28);

    auto *input = page.findChild<QLineEdit *>(QStringLiteral("manualInput"));
    auto *send = page.findChild<QPushButton *>(QStringLiteral("manualSend"));
    QCOMPARE(input != nullptr, manualInputAllowed);
    QCOMPARE(send != nullptr, manualInputAllowed);
    if (!manualInputAllowed)
        return;
    QCOMPARE(send->text(), QStringLiteral("->"));
    QVERIFY(!send->isEnabled());
    QTest::keyClicks(input, QStringLiteral("P"));
    QVERIFY(send->isEnabled());
    QTest::keyClick(input, Qt::Key_Backspace);
    QVERIFY(!send->isEnabled());
    QVERIFY(send->height() >= 64);
    saveScreenshot(&page, "scanner-page-manual");
}

void TestBaseScaffold::wedgeScanClosesTheScannerPageAndKeepsTheCameraFlag_data()
{
    QTest::addColumn<bool>("flagBefore");
    QTest::addRow("flag set") << true;
    QTest::addRow("flag clear") << false;
}

void TestBaseScaffold::wedgeScanClosesTheScannerPageAndKeepsTheCameraFlag()
{
    QFETCH(bool, flagBefore);
    LogListener log;
    Station station;
    QVERIFY(QTest::qWaitForWindowActive(&station.window));
    ScannerPage::setCameraReadFlag(flagBefore);

    auto scan = AppsRouters::showScannerPage(station.navigator->currentPage(), QStringLiteral("Scan"), true);
    QTRY_COMPARE(station.navigator->currentRoute(), QStringLiteral("scannerPage"));
    QTRY_VERIFY(qobject_cast<ScannerPage *>(QApplication::focusWidget()));
    type(QStringLiteral("=::=SG30003:==:"), station.navigator->currentPage());

    const std::optional<QString> code = QCoro::waitFor(scan);
    QCOMPARE(code, std::optional<QString>(QStringLiteral("SG30003")));
    QCOMPARE(ScannerPage::cameraReadFlag(), flagBefore);
    QCOMPARE(station.navigator->currentRoute(), QStringLiteral("home"));
    QVERIFY(log.waitForMessage(QStringLiteral("QR or barcode (laser scanner): SG30003")));
    ScannerPage::setCameraReadFlag(false);
}

void TestBaseScaffold::typedCodeIsSentManually()
{
    LogListener log;
    Station station;
    ScannerPage::setCameraReadFlag(true);
    auto scan = AppsRouters::showScannerPage(station.navigator->currentPage(), QStringLiteral("Scan"), true);
    QTRY_COMPARE(station.navigator->currentRoute(), QStringLiteral("scannerPage"));
    QWidget *page = station.navigator->currentPage();
    auto *input = page->findChild<QLineEdit *>(QStringLiteral("manualInput"));
    QTest::keyClicks(input, QStringLiteral("PB123"));
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("manualSend")), Qt::LeftButton);

    QCOMPARE(QCoro::waitFor(scan), std::optional<QString>(QStringLiteral("PB123")));
    QCOMPARE(ScannerPage::cameraReadFlag(), false);
    QVERIFY(log.waitForMessage(QStringLiteral("QR or barcode (manually): PB123")));
}

void TestBaseScaffold::goingBackGivesNoCode()
{
    Station station;
    auto scan = AppsRouters::showScannerPage(station.navigator->currentPage(), QStringLiteral("Scan"));
    QTRY_COMPARE(station.navigator->currentRoute(), QStringLiteral("scannerPage"));
    QWidget *page = station.navigator->currentPage();
    QVERIFY(!page->findChild<QLineEdit *>(QStringLiteral("manualInput")));
    auto *back = page->findChild<QPushButton *>(QStringLiteral("backButton"));
    QVERIFY(back);
    QTest::mouseClick(back, Qt::LeftButton);
    QCOMPARE(QCoro::waitFor(scan), std::optional<QString>());
}

void TestBaseScaffold::malformedScannerArgumentFailsBeforeThePageIsBuilt_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addRow("not JSON") << "Scan";
    QTest::addRow("no title") << R"({"manualInputAllowed": true})";
    QTest::addRow("flag of the wrong kind") << R"({"pageTitle": "Scan", "manualInputAllowed": "yes"})";
}

void TestBaseScaffold::malformedScannerArgumentFailsBeforeThePageIsBuilt()
{
    QFETCH(QString, argument);
    QVERIFY_THROWS_EXCEPTION(JsonParseError, AppsRouters::generateRouters(QStringLiteral("scannerPage"), argument));
}

QTEST_MAIN(TestBaseScaffold)
#include "tst_base_scaffold.moc"
