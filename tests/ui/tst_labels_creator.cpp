/*
 * Drives the labels creator page inside the whole station app: tests push the page onto the
 * navigator, enter text, and check when a label may be created and which print job reaches the
 * printing menu. Each test gets a fresh app window, while one station and its settings live for
 * the whole run, so init() resets the printer settings before it builds the app. One test calls
 * freeTextLabelJob() directly to pin down the label's bytes, and another measures the page's
 * controls against minimum touch heights.
 */
#include "ui/labels_creator/free_text_label_job.h"
#include "ui/labels_creator/labels_creator_page.h"
#include "core/platform/platform.h"
#include "core/printing/label_bytes.h"
#include "ui/printing/printing_menu_page.h"
#include "core/station/station.h"
#include "ui/shell/app_bar.h"
#include "ui/shell/app_style.h"
#include "ui/shell/navigator.h"
#include "app/quillon_station_app.h"
#include "test_main.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

/// Poses as a phone: the menu then hands its job to the message bus (not configured here, so it
/// stops with a notice) instead of to this machine's print system.
class PhonePlatform : public Platform
{
public:
    Os os() const override { return Os::Android; }
};

} // namespace

class TestLabelsCreator : public QObject
{
    Q_OBJECT

private:
    // Declared before m_app so that it is destroyed after it: the app is built on this station,
    // which has to outlive it.
    Station m_station{DeploymentConfig{}, std::make_unique<PhonePlatform>()};
    std::unique_ptr<QuillonStationApp> m_app;

    Navigator *navigator() const { return m_app->navigator(); }
    // Null when another page is on top, as it is once a label has been created. field() and
    // createButton() use the result unchecked, so call them while the labels creator page is
    // current.
    LabelsCreatorPage *page() const { return qobject_cast<LabelsCreatorPage *>(navigator()->currentPage()); }
    QLineEdit *field() const { return page()->findChild<QLineEdit *>(QStringLiteral("labelText")); }
    QPushButton *createButton() const { return page()->findChild<QPushButton *>(QStringLiteral("createLabelButton")); }

private Q_SLOTS:
    void initTestCase() { qApp->setStyleSheet(appStyleSheet()); }

    void init()
    {
        // createHandsLabelJobToPrintingMenu() writes a printer name and app id into the shared
        // settings; without this reset they would carry over into the tests after it.
        m_station.appSettings().printer = PrinterSettings{};
        m_app = std::make_unique<QuillonStationApp>(m_station, QStringLiteral("Quillon-Station"));
        m_app->resize(1280, 800);
        // Widgets report isVisible() as false until their window is shown, and several checks
        // below depend on it.
        m_app->show();
    }

    void cleanup()
    {
        m_app.reset();
    }

    void openingFixesOrFreesTheText_data()
    {
        // An argument with text fixes the label: the field is read-only and the button is ready at
        // once. Without text the field is editable and the button waits for input.
        QTest::addColumn<QVariant>("argument");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("enabled");
        QTest::addRow("box type Medium") << QVariant(QStringLiteral("Medium")) << "Medium" << false << true;
        QTest::addRow("no argument") << QVariant() << "" << true << false;
        // This variant is valid but holds an empty string. It must leave the field free, just like
        // the invalid variant in the row above.
        QTest::addRow("empty text") << QVariant(QString()) << "" << true << false;
    }
    void openingFixesOrFreesTheText()
    {
        QFETCH(QVariant, argument);
        QFETCH(QString, text);
        QFETCH(bool, editable);
        QFETCH(bool, enabled);
        navigator()->push(QStringLiteral("labelsCreatorPage"), argument);
        QVERIFY(page());
        QCOMPARE(page()->appBar()->title(), QStringLiteral("Labels Creator"));
        QCOMPARE(field()->text(), text);
        QCOMPARE(field()->placeholderText(), QStringLiteral("Enter Text"));
        QCOMPARE(!field()->isReadOnly(), editable);
        QCOMPARE(createButton()->isEnabled(), enabled);

        // Typing into a fixed box type changes nothing.
        field()->setFocus();
        QTest::keyClicks(field(), QStringLiteral("X"));
        QCOMPARE(field()->text(), editable ? text + QStringLiteral("X") : text);
    }

    void createFollowsTheField()
    {
        navigator()->push(QStringLiteral("labelsCreatorPage"));
        field()->setFocus();
        QVERIFY(!createButton()->isEnabled());
        QTest::keyClicks(field(), QStringLiteral("A"));
        QVERIFY(createButton()->isEnabled());
        // Removing the single character empties the field again, so the button has to follow the
        // text in both directions, not just the first input.
        QTest::keyClick(field(), Qt::Key_Backspace);
        QVERIFY(!createButton()->isEnabled());
    }

    void aCharacterTheLabelCannotPrintIsNamed()
    {
        navigator()->push(QStringLiteral("labelsCreatorPage"));
        field()->setFocus();
        // insert() puts the text in at the cursor without key events and leaves the cursor behind
        // the euro sign, which the Backspace below relies on.
        field()->insert(QStringLiteral("Box 5\u20ac"));
        auto *problem = page()->findChild<QLabel *>(QStringLiteral("unprintableText"));
        QVERIFY(problem->isVisible());
        QVERIFY2(problem->text().contains(QStringLiteral("\u201c\u20ac\u201d")), qPrintable(problem->text()));
        QVERIFY(!createButton()->isEnabled());
        if (const QString dir = qEnvironmentVariable("QUILLON_SCREENSHOT_DIR"); !dir.isEmpty()) {
            QVERIFY(QTest::qWaitForWindowExposed(m_app.get()));
            m_app->grab().save(QDir(dir).filePath(QStringLiteral("labels_creator_unprintable.png")));
        }
        // Deletes the euro sign alone. The remaining "Box 5" can be printed, so the notice goes
        // and the button comes back.
        QTest::keyClick(field(), Qt::Key_Backspace);
        QVERIFY(!problem->isVisible());
        QVERIFY(createButton()->isEnabled());
    }

    void createHandsLabelJobToPrintingMenu_data()
    {
        // The barcode's horizontal origin depends on the length of the text: the rows with 6, 7
        // and 15 characters expect x = 280, the one with 16 expects x = 50. The 15 and 16
        // character rows hold the limit from both sides.
        QTest::addColumn<QString>("boxType");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("barcodeOrigin");
        QTest::addRow("box type, 6 characters") << "Medium" << "" << "^FO280,320";
        QTest::addRow("typed, 15 characters") << "" << "ABCDEFGHIJKLMNO" << "^FO280,320";
        QTest::addRow("typed, 16 characters") << "" << "ABCDEFGHIJKLMNOP" << "^FO50,320";
        QTest::addRow("typed with ^ and ~") << "" << "A^B~C_D" << "^FO280,320";
    }
    void createHandsLabelJobToPrintingMenu()
    {
        QFETCH(QString, boxType);
        QFETCH(QString, typed);
        QFETCH(QString, barcodeOrigin);
        AppSettings &settings = m_station.appSettings();
        settings.printer.name = QStringLiteral("Zebra1");
        settings.printer.appIdForPrint = QStringLiteral("2612140205042");
        navigator()->push(QStringLiteral("labelsCreatorPage"), boxType.isEmpty() ? QVariant() : QVariant(boxType));
        field()->setFocus();
        QTest::keyClicks(field(), typed);
        // In each row one of the two parts is empty, so the sum is the text of the field, whether
        // it was fixed by the argument or typed.
        const QString text = boxType + typed;

        QTest::mouseClick(createButton(), Qt::LeftButton);

        // The menu has taken the place of the labels creator page on the stack, so page(), field()
        // and createButton() must not be used from here on.
        QCOMPARE(navigator()->routeNames(), QStringList({"loginPage", "printingMenuPage"}));
        auto *menu = qobject_cast<PrintingMenuPage *>(navigator()->currentPage());
        QVERIFY(menu);
        const PrintingData &job = menu->printingData();
        QCOMPARE(job.dataFormat, DataFormat::zpl);
        QCOMPARE(job.printer, QStringLiteral("Zebra1"));
        QCOMPARE(job.appId, QStringLiteral("2612140205042"));
        QCOMPARE(job.description, QStringLiteral("Label ") + text);
        const QStringList lines = labelText(job.data).split(QLatin1Char('\n'));
        const bool escaped = text.contains(QLatin1Char('^'));
        // Escaping adds three lines: one before the barcode origin, which moves from index 6 to 7,
        // and two after it. Testing for '^' is enough, as a single row holds special characters.
        QCOMPARE(lines.size(), escaped ? 22 : 19);
        // The conditional covers the whole concatenation: plain text gives "^FD" + text + "^FS",
        // escaped text gives just "^FH". The field data then follows on the next line with '^' as
        // _5E, '~' as _7E and '_' itself as _5F, since the underscore introduces the hex codes.
        QCOMPARE(lines.at(3), escaped ? QStringLiteral("^FH") : QStringLiteral("^FD") + text + QStringLiteral("^FS"));
        if (escaped)
            QCOMPARE(lines.at(4), QStringLiteral("^FDA_5EB_7EC_5FD^FS"));
        QCOMPARE(lines.at(escaped ? 7 : 6), barcodeOrigin);
        // Just the date is compared, because the time of day in this line depends on when the
        // button was clicked.
        QVERIFY2(lines.at(lines.size() - 2).startsWith(QStringLiteral("^FDPrinted: ") + QDate::currentDate().toString("yyyy-MM-dd")),
                 qPrintable(lines.at(lines.size() - 2)));
    }

    void labelBytesCutWideCharacters()
    {
        // The time is passed in, so the printed line can be compared in full, and default printer
        // settings leave the job's printer name empty.
        const PrintingData job = freeTextLabelJob(QStringLiteral("\u0141\u00e9"), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)),
                                                  PrinterSettings{});
        // Ł (U+0141) reaches the printer as 0x41, é (U+00E9) as 0xE9: cut, never UTF-8 encoded.
        QVERIFY(job.data.contains(QByteArray("^FD\x41\xE9^FS")));
        QVERIFY(job.data.contains(QByteArray("^FDPrinted: 2026-01-02 03:04:05^FS")));
        QCOMPARE(job.printer, QString());
    }

    void screenshot()
    {
        // Set QUILLON_SCREENSHOT_DIR to keep the image; the touch sizes are checked either way.
        navigator()->push(QStringLiteral("labelsCreatorPage"), QStringLiteral("Medium"));
        QVERIFY(QTest::qWaitForWindowExposed(m_app.get()));
        // Hidden buttons are skipped, since their height says nothing about what an operator can
        // touch.
        for (QPushButton *button : page()->findChildren<QPushButton *>()) {
            // The app bar is the shell's; this page answers for its own controls.
            if (button->isVisible() && !page()->appBar()->isAncestorOf(button))
                QVERIFY2(button->height() >= 64, qPrintable(button->text()));
        }
        QVERIFY(field()->height() >= 56);
        if (const QString dir = qEnvironmentVariable("QUILLON_SCREENSHOT_DIR"); !dir.isEmpty())
            m_app->grab().save(QDir(dir).filePath(QStringLiteral("labels_creator.png")));
    }
};

STATION_TEST_MAIN(TestLabelsCreator)
#include "tst_labels_creator.moc"
