// Every kind of wedge scanner a site may own, over the window's real key stream: key events sent
// where the keyboard focus is, through every scanning page's frame and the window's one key buffer,
// stamped with the times a scanner (or a person) would give them. Each row is one scanner profile
// (framing, suffix, pace, a stall inside the code, a stray key before it) where the focus is, and
// names the code read and where it went. Then the boundaries of the rules, each on both sides. The
// run ends with the figure "N/N scanner profiles read".
#include "app/scan_path.h"
#include "core/station/scan_journal.h"
#include "core/station/scanner_key_buffer.h"
#include "core/station/station.h"
#include "core/workflow/scan_router.h"
#include "test_main.h"
#include "ui/scan/scan_routes.h"
#include "ui/scan/scanner_page.h"
#include "ui/scan/show_scanner_page.h"
#include "ui/shell/base_scaffold.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"
#include "ui/shell/overlay_host.h"
#include "ui/shell/quantity_stepper.h"
#include "ui/shell/route_table.h"
#include "ui/shell/search_field.h"
#include "ui/shipping/ship_groups_list_page.h"
#include "ui/shipping/shipping_routes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

namespace {

enum class Focus { AppsPage, ScannerPage, NumberField, SearchField, Dialog };

QString focusName(Focus focus)
{
    switch (focus) {
    case Focus::AppsPage:
        return QStringLiteral("apps page");
    case Focus::ScannerPage:
        return QStringLiteral("scanner page");
    case Focus::NumberField:
        return QStringLiteral("number field");
    case Focus::SearchField:
        return QStringLiteral("search field");
    case Focus::Dialog:
        return QStringLiteral("dialog open");
    }
    return {};
}

/// A page with a number to pick, its field focused, that notes each line end a person gave it; a
/// scan on it opens the scan-and-route page as on every such page.
class NumberFieldPage : public BaseScaffold
{
public:
    explicit NumberFieldPage(const PageContext &context)
        : BaseScaffold(context, QStringLiteral("Update Product Box"))
        , stepper(new QuantityStepper)
    {
        stepper->spinBox()->setRange(0, 1000000);
        contentLayout()->addWidget(stepper);
    }

    QSpinBox *spinBox() const { return stepper->spinBox(); }
    QuantityStepper *stepper;
    int submitted = 0;

protected:
    void onFieldSubmitted(QWidget *) override { ++submitted; }
};

/// One key as the window system delivers it: its character, key, modifiers and the time since the
/// key before.
struct Stroke {
    QString text;
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers;
    qint64 gapMs = 0;
};

/// Reads a script: every character is one key, `paceMs` after the one before; "{N}" makes the next
/// key come N ms after the one before it. "⏎" is the Return key, "␍" a bare carriage return
/// (Ctrl+M), "␊" a line feed (Ctrl+J), "⇥" Tab; each reports its control character as its text.
QList<Stroke> strokes(const QString &script, qint64 paceMs)
{
    QList<Stroke> result;
    qint64 gap = paceMs;
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script.at(i);
        if (c == QLatin1Char('{')) {
            const qsizetype end = script.indexOf(QLatin1Char('}'), i);
            gap = script.mid(i + 1, end - i - 1).toLongLong();
            i = end;
            continue;
        }
        Stroke stroke;
        stroke.gapMs = gap;
        gap = paceMs;
        if (c == QChar(0x23CE)) {
            stroke.key = Qt::Key_Return;
            stroke.text = QStringLiteral("\r");
        } else if (c == QChar(0x240D)) {
            stroke.key = Qt::Key_M;
            stroke.modifiers = Qt::ControlModifier;
            stroke.text = QStringLiteral("\r");
        } else if (c == QChar(0x240A)) {
            stroke.key = Qt::Key_J;
            stroke.modifiers = Qt::ControlModifier;
            stroke.text = QStringLiteral("\n");
        } else if (c == QChar(0x21E5)) {
            stroke.key = Qt::Key_Tab;
            stroke.text = QStringLiteral("\t");
        } else {
            stroke.key = Qt::Key(c.toUpper().unicode());
            stroke.text = c;
        }
        result.append(stroke);
    }
    return result;
}

/// The keys a scanner of that profile types for `code`.
QString scannerScript(const QString &code, bool framed, const QString &ending, qint64 pauseMs, bool strayKey)
{
    QString script;
    if (strayKey)
        script += QStringLiteral("x{2000}");
    if (framed)
        script += QStringLiteral("=::=");
    script += pauseMs > 0 ? code.left(3) + QStringLiteral("{%1}").arg(pauseMs) + code.mid(3) : code;
    if (framed || ending == QLatin1String("postfix only"))
        script += QStringLiteral(":==:");
    static const QHash<QString, QString> endings{
        {QStringLiteral("Enter"), QStringLiteral("\u23CE")},         {QStringLiteral("CR"), QStringLiteral("\u240D")},
        {QStringLiteral("LF"), QStringLiteral("\u240A")},            {QStringLiteral("CR LF"), QStringLiteral("\u240D\u240A")},
        {QStringLiteral("LF CR"), QStringLiteral("\u240A\u240D")},   {QStringLiteral("Tab"), QStringLiteral("\u21E5")},
        {QStringLiteral("postfix only"), QString()},
    };
    return script + endings.value(ending);
}

QWidget *blankPage(const QString &name)
{
    auto *blank = new QWidget;
    blank->setObjectName(name);
    blank->setFocusPolicy(Qt::StrongFocus);
    return blank;
}

} // namespace

class TestScannerProfiles : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Station> m_station;
    std::unique_ptr<ScanRouter> m_scans;
    RouteTable m_routes;
    std::unique_ptr<QWidget> m_window;
    Navigator *m_navigator = nullptr;
    /// The codes the scan-and-route page was opened with.
    QStringList m_routed;
    /// What the scanner page in front returned, if it did.
    std::shared_ptr<std::optional<QString>> m_scannerResult;
    QObject *m_scannerWait = nullptr;
    /// Stamps of the keys sent: a clock of the test's own, so the pace is exactly the row's however
    /// busy the machine is.
    qint64 m_clockMs = 1'000'000;
    int m_rows = 0;
    int m_read = 0;

    OverlayHost *overlays() const { return OverlayHost::forWidget(m_navigator); }

    void type(const QString &script, qint64 paceMs)
    {
        for (const Stroke &stroke : strokes(script, paceMs)) {
            m_clockMs += stroke.gapMs;
            QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : m_navigator->currentPage();
            for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent event(type, stroke.key, stroke.modifiers, stroke.text);
                event.setTimestamp(ulong(m_clockMs));
                QApplication::sendEvent(target, &event);
            }
        }
    }

    /// Puts the focus where the row wants it; the field it went into, if any.
    QWidget *focusOn(Focus focus)
    {
        switch (focus) {
        case Focus::AppsPage:
        case Focus::Dialog: {
            QWidget *home = m_navigator->currentPage();
            home->setFocus();
            if (!QTest::qWaitFor([home] { return QApplication::focusWidget() == home; }))
                return nullptr;
            if (focus == Focus::Dialog) {
                [[maybe_unused]] auto dialog = Dialogs::showWarningDialog(home, QStringLiteral("Label printer offline"));
                if (!QTest::qWaitFor([&] { return overlays()->openDialogs() == 1 && QApplication::focusWidget() != home; }))
                    return nullptr;
            }
            return home;
        }
        case Focus::ScannerPage: {
            *m_scannerResult = std::nullopt;
            delete m_scannerWait;
            m_scannerWait = new QObject(this);
            QCoro::connect(showScannerPage(*m_navigator, QStringLiteral("Scan box label")), m_scannerWait,
                           [result = m_scannerResult](const std::optional<ScannedCode> &read) {
                               if (read)
                                   *result = read->code;
                           });
            const bool shown = QTest::qWaitFor([this] { return qobject_cast<ScannerPage *>(QApplication::focusWidget()); });
            return shown ? QApplication::focusWidget() : nullptr;
        }
        case Focus::NumberField: {
            [[maybe_unused]] auto page = m_navigator->push(QStringLiteral("numberPage"));
            auto *numbers = static_cast<NumberFieldPage *>(m_navigator->currentPage());
            numbers->spinBox()->setValue(12);
            numbers->spinBox()->setFocus();
            if (!QTest::qWaitFor([numbers] { return QApplication::focusWidget() == numbers->spinBox(); }))
                return nullptr;
            auto *editor = numbers->spinBox()->findChild<QLineEdit *>();
            editor->deselect();
            editor->end(false);
            return numbers->spinBox();
        }
        case Focus::SearchField: {
            [[maybe_unused]] auto page = m_navigator->push(Routes::shipGroupsListPage, std::optional<bool>());
            auto *list = qobject_cast<ShipGroupsListPage *>(m_navigator->currentPage());
            if (!list || !QTest::qWaitFor([list] { return !list->isLoading(); }))
                return nullptr;
            QLineEdit *search = list->searchField()->lineEdit();
            search->setFocus();
            return QTest::qWaitFor([search] { return QApplication::focusWidget() == search; }) ? search : nullptr;
        }
        }
        return nullptr;
    }

    /// What the field in front holds; "" when the row has none.
    QString fieldText(Focus focus) const
    {
        if (focus == Focus::NumberField) {
            if (auto *numbers = dynamic_cast<NumberFieldPage *>(m_navigator->widget(1)))
                return numbers->spinBox()->findChild<QLineEdit *>()->text();
        }
        if (focus == Focus::SearchField) {
            if (auto *list = qobject_cast<ShipGroupsListPage *>(m_navigator->widget(1)))
                return list->searchField()->text();
        }
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_station = std::make_unique<Station>(DeploymentConfig{});
        addScanRoutes(m_routes, *m_station);
        addShippingRoutes(m_routes, *m_station);
        m_scannerResult = std::make_shared<std::optional<QString>>();
        m_window = std::make_unique<QWidget>();
        m_window->resize(1280, 800);
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        OverlayHost::install(m_window.get(), m_station->paperTrail());
        m_scans = std::make_unique<ScanRouter>(*m_station);
        m_navigator = new Navigator(*m_scans, [this](const PageContext &context, const QString &name,
                                                                 const QVariant &argument) -> QWidget * {
            if (name == QLatin1String("home"))
                return new BaseScaffold(context, QStringLiteral("Apps"));
            if (name == QLatin1String("numberPage"))
                return new NumberFieldPage(context);
            if (name == QLatin1String("checkBarcodeOrQrCodePage")) {
                m_routed << argument.toString();
                return blankPage(name);
            }
            return m_routes.build(context, name, argument);
        });
        connectScanPath(*m_scans, *m_navigator, m_station->scanFeedback());
        layout->addWidget(m_navigator);
        [[maybe_unused]] auto home = m_navigator->push(QStringLiteral("home"));
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    void cleanupTestCase()
    {
        // The pages go before the station they work for.
        m_window.reset();
        m_scans.reset();
        m_station.reset();
        std::printf("%d/%d scanner profiles read\n", m_read, m_rows);
        std::fflush(stdout);
    }

    void cleanup()
    {
        ++m_rows;
        if (!QTest::currentTestFailed())
            ++m_read;
        while (DialogFrame *dialog = overlays()->topDialog())
            dialog->finish(false);
        QTRY_COMPARE(overlays()->openDialogs(), 0);
        m_navigator->popUntilFirst();
        m_routed.clear();
    }

    void profiles_data()
    {
        QTest::addColumn<int>("focus");
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("paceMs");
        QTest::addColumn<QString>("read");       // the code read, "" for none
        QTest::addColumn<QString>("where");      // "scan-and-route", "scanner page", "search" or ""
        QTest::addColumn<QString>("fieldAfter"); // what the focused field holds after; ignored without one
        QTest::addColumn<int>("submitted");      // line ends the number field or the search acted on

        const QString code = QStringLiteral("SG30001");
        const QList<Focus> places{Focus::AppsPage, Focus::ScannerPage, Focus::NumberField, Focus::SearchField,
                                  Focus::Dialog};
        const QStringList endings{"Enter", "CR", "LF", "CR LF", "LF CR", "Tab", "postfix only"};
        for (const bool framed : {false, true}) {
            for (const QString &ending : endings) {
                for (const int pace : {2, 8, 20, 40}) {
                    for (const int pause : {0, 120}) {
                        for (const bool stray : {false, true}) {
                            for (const Focus focus : places) {
                                const QString read = focus == Focus::Dialog ? QString() : code;
                                const QString where = focus == Focus::Dialog      ? QString()
                                    : focus == Focus::ScannerPage                 ? QStringLiteral("scanner page")
                                    : focus == Focus::SearchField                 ? QStringLiteral("search")
                                                                                  : QStringLiteral("scan-and-route");
                                // The number field rejects letters; the search shows what was scanned.
                                const QString fieldAfter = focus == Focus::SearchField ? code : QStringLiteral("12");
                                QTest::addRow("%s, %s, %d ms, pause %d, %s, %s", framed ? "framed" : "bare",
                                              qPrintable(ending), pace, pause, stray ? "stray key" : "no stray key",
                                              qPrintable(focusName(focus)))
                                    << int(focus) << scannerScript(code, framed, ending, pause, stray) << pace << read
                                    << where << fieldAfter << 0;
                            }
                        }
                    }
                }
            }
        }

        const auto row = [](const char *name, Focus focus, const QString &script, int pace, const QString &read,
                            const QString &where, const QString &fieldAfter, int submitted) {
            QTest::addRow("%s", name) << int(focus) << script << pace << read << where << fieldAfter << submitted;
        };
        // A person's typing, 150 ms a key: Enter in a field is the field's; elsewhere it is a code.
        row("by hand into the number field", Focus::NumberField, "125\u23CE", 150, "", "", "12125", 1);
        row("by hand into the search", Focus::SearchField, "125\u23CE", 150, "", "", "125", 1);
        row("by hand on the apps page", Focus::AppsPage, "125\u23CE", 150, "125", "scan-and-route", "", 0);
        row("by hand on the scanner page", Focus::ScannerPage, "125\u23CE", 150, "125", "scanner page", "", 0);

        // The boundaries, each side. The shortest code taken as a scan in a field, and one shorter.
        row("shortest scan into a field", Focus::NumberField, "345\u23CE", 8, "345", "scan-and-route", "12", 0);
        row("one key shorter is the field's", Focus::NumberField, "34\u23CE", 8, "", "", "1234", 1);
        // Keys exactly at the scanner's longest gap, and just over it.
        row("keys at the longest gap", Focus::SearchField, code + "\u23CE", 50, code, "search", code, 0);
        row("keys just over the longest gap", Focus::SearchField, code + "\u23CE", 51, "", "", code, 1);
        // A stall inside the code exactly as long as a scanner's longest, and just over it: the head
        // then is a person's and stays in the field.
        row("a stall at the longest", Focus::SearchField, "SG3{150}0001\u23CE", 8, code, "search", code, 0);
        row("a stall just over the longest", Focus::SearchField, "SG3{151}0001\u23CE", 8, "0001", "search", "0001", 0);
        // As many stalls as a code may hold, and one more.
        row("two stalls", Focus::SearchField, "SG{120}300{120}01\u23CE", 8, code, "search", code, 0);
        row("three stalls", Focus::SearchField, "SG{120}30{120}00{120}1\u23CE", 8, "30001", "search", "30001", 0);
        // A framed code is a scan at any pace, in a field too.
        row("a framed code pausing inside a field", Focus::NumberField, "=::=SG3{400}0001:==:", 8, code,
            "scan-and-route", "12", 0);
        row("a framed code typed slowly into a field", Focus::SearchField, "=::=A{300}B{300}\u23CE", 8, "AB", "search",
            "AB", 0);
        // A stray key a second before the scan, and just under a second.
        row("a stray key a second before", Focus::AppsPage, "x{1000}" + code + "\u23CE", 8, code, "scan-and-route", "", 0);
        row("a key just under a second before", Focus::AppsPage, "x{999}" + code + "\u23CE", 8, "x" + code,
            "scan-and-route", "", 0);
        // The second half of a line end, as late as it may come, and just later: then it is a line
        // end of its own, the field's.
        row("LF CR, the CR at the latest", Focus::SearchField, code + "\u240A{250}\u23CE", 8, code, "search", code, 0);
        row("LF CR, the CR just later", Focus::SearchField, code + "\u240A{251}\u23CE", 8, code, "search", code, 1);
    }

    void profiles()
    {
        QFETCH(int, focus);
        QFETCH(QString, script);
        QFETCH(int, paceMs);
        QFETCH(QString, read);
        QFETCH(QString, where);
        QFETCH(QString, fieldAfter);
        QFETCH(int, submitted);
        const Focus place = Focus(focus);

        // Long after the row before: nothing of it pairs with this one.
        m_clockMs += 5000;
        QWidget *focused = focusOn(place);
        QVERIFY2(focused, qPrintable(QStringLiteral("the focus never reached the ") + focusName(place)));
        const QList<ScanJournalEntry> &journal = m_station->scanJournal().entries();
        const int lastScan = journal.isEmpty() ? 0 : journal.first().id;
        QLineEdit *search = place == Focus::SearchField ? qobject_cast<QLineEdit *>(focused) : nullptr;
        std::unique_ptr<QSignalSpy> returns;
        if (search)
            returns = std::make_unique<QSignalSpy>(search, &QLineEdit::returnPressed);

        type(script, paceMs);

        const auto codesRead = [&] {
            QStringList codes;
            for (const ScanJournalEntry &entry : m_station->scanJournal().entries()) {
                if (entry.id > lastScan)
                    codes.prepend(entry.code);
            }
            return codes.join(QLatin1Char(','));
        };
        const auto wentTo = [&] {
            if (!m_routed.isEmpty())
                return QStringLiteral("scan-and-route");
            if (place == Focus::ScannerPage && m_scannerResult->has_value())
                return QStringLiteral("scanner page");
            if (search && !codesRead().isEmpty() && search->text() == codesRead())
                return QStringLiteral("search");
            return QString();
        };
        QTRY_COMPARE(codesRead(), read);
        QTRY_COMPARE(wentTo(), where);
        if (where == QLatin1String("scan-and-route"))
            QCOMPARE(m_routed, QStringList{read});
        if (where == QLatin1String("scanner page"))
            QCOMPARE(**m_scannerResult, read);
        // The search that took the scan settles it at once: the journal says what it made of it.
        if (where == QLatin1String("search"))
            QCOMPARE(m_station->scanJournal().entries().first().outcomeLine(), QStringLiteral("Searched for ") + read);
        if (place == Focus::NumberField || place == Focus::SearchField) {
            QCOMPARE(fieldText(place), fieldAfter);
            if (place == Focus::SearchField)
                QTRY_COMPARE(returns->size(), submitted);
            else
                QTRY_COMPARE(static_cast<NumberFieldPage *>(m_navigator->widget(1))->submitted, submitted);
        }
        if (place == Focus::Dialog)
            QCOMPARE(overlays()->openDialogs(), 1);
    }
};

STATION_TEST_MAIN(TestScannerProfiles)
#include "tst_scanner_profiles.moc"
