/*
 * Checks app tiles built straight from an AppInfo, with no page around them. A data table covers
 * which controls appear for each install state, signal spies tell button presses from taps on the
 * tile, and a small tile shows how a long name is broken. Child widgets are found by object name,
 * so those names are part of what the tests rely on.
 */
#include "ui/apps/app_tile.h"
#include "ui/shell/app_style.h"
#include "test_main.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

class TestAppTile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qApp->setStyleSheet(appStyleSheet()); }

    void showsWhatTheProgramNeeds_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("hasUpdate");
        QTest::addColumn<QString>("settingsPath");
        QTest::addColumn<QString>("installText");
        QTest::addColumn<bool>("dateShown");
        QTest::addColumn<int>("settings"); // 0 none, 1 disabled, 2 enabled
        QTest::addRow("not installed") << false << false << "" << "Install" << false << 0;
        QTest::addRow("installed, up to date, no settings file") << true << false << "" << "" << false << 1;
        QTest::addRow("installed with a settings file") << true << false << "/p/appsettings.Production.json" << ""
                                                        << false << 2;
        // Each row gets the same modification time, yet only this one expects the date to show.
        QTest::addRow("installed, older than the store") << true << true << "" << "Update available" << true << 1;
    }
    void showsWhatTheProgramNeeds()
    {
        QFETCH(bool, installed);
        QFETCH(bool, hasUpdate);
        QFETCH(QString, settingsPath);
        QFETCH(QString, installText);
        QFETCH(bool, dateShown);
        QFETCH(int, settings);
        AppInfo app;
        app.name = QStringLiteral("Scanner");
        app.isInstalled = installed;
        app.hasUpdate = hasUpdate;
        app.settingsPath = settingsPath;
        // Fixed in UTC, so the expected text does not depend on the machine's time zone.
        app.lastModified = QDateTime(QDate(2024, 3, 5), QTime(14, 30), Qt::UTC);
        AppTile tile(app, AppTile::Kind::application);

        QCOMPARE(tile.property("installed").toBool(), installed);
        auto *install = tile.findChild<QPushButton *>(QStringLiteral("installButton"));
        // A missing button reads as "", so the rows without an install text also pass when there
        // is no button at all.
        QCOMPARE(install ? install->text() : QString(), installText);
        auto *date = tile.findChild<QLabel *>(QStringLiteral("appDate"));
        QCOMPARE(date != nullptr, dateShown);
        if (date)
            QCOMPARE(date->text(), QStringLiteral("2024-03-05 14:30:00.000Z"));
        auto *settingsButton = tile.findChild<QPushButton *>(QStringLiteral("settingsButton"));
        // Folds presence and state into one number: no button is 0, a disabled one 1, an enabled
        // one 2.
        QCOMPARE(settingsButton ? (settingsButton->isEnabled() ? 2 : 1) : 0, settings);
    }

    void buttonsAndTileTapAreSeparateRequests()
    {
        AppInfo app;
        app.name = QStringLiteral("PressProxy");
        app.isInstalled = true;
        app.hasUpdate = true;
        app.settingsPath = QStringLiteral("/p/appsettings.Production.json");
        AppTile tile(app, AppTile::Kind::application);
        tile.resize(220, 220);
        tile.show();
        QSignalSpy tapped(&tile, &AppTile::tapped);
        QSignalSpy install(&tile, &AppTile::installRequested);
        QSignalSpy settings(&tile, &AppTile::settingsRequested);
        QTest::mouseClick(tile.findChild<QPushButton *>(QStringLiteral("installButton")), Qt::LeftButton);
        QTest::mouseClick(tile.findChild<QPushButton *>(QStringLiteral("settingsButton")), Qt::LeftButton);
        // Compared before the tile itself is clicked, so a button press that also counted as a tap
        // shows up here.
        QCOMPARE(tapped.count(), 0);
        // Without a point the click would go to the tile's centre; this one lands near its corner.
        QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(install.count(), 1);
        QCOMPARE(settings.count(), 1);
        QCOMPARE(tapped.count(), 1);
    }

    // A name too long for a utility tile even in its smallest type breaks where its capitals start,
    // rather than losing its ends ("tationAgen").
    void longNameBreaksAtItsCapitals()
    {
        AppInfo app;
        app.name = QStringLiteral("StationAgent");
        app.isInstalled = true;
        AppTile tile(app, AppTile::Kind::utility);
        tile.setFixedSize(90, 90);
        tile.show();
        auto *name = tile.findChild<QLabel *>(QStringLiteral("appName"));
        // The expected text has a zero-width space between "Station" and "Agent", which allows a
        // line break without showing a mark. The check retries because the label may be fitted
        // only after the tile is shown.
        QTRY_COMPARE(name->text(), QStringLiteral("Station\u200BAgent"));
        // Each piece must fit the label's width by itself, or its ends would still be cut off.
        for (const QString &piece : name->text().split(QChar(0x200B)))
            QVERIFY2(name->fontMetrics().horizontalAdvance(piece) <= name->contentsRect().width(), qPrintable(piece));
        // The break belongs to the label alone; the name in the tile's data stays as given.
        QCOMPARE(tile.app().name, QStringLiteral("StationAgent"));
    }
};

STATION_TEST_MAIN(TestAppTile)
#include "tst_app_tile.moc"
