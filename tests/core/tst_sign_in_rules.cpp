/*
 * Checks the small decisions around signing in as plain functions, with no station, network or
 * clock: the current time, the elapsed seconds and the installed printers are all passed in. Each
 * rule has a table of rows and a test that makes one call per row, with the rows placed on both
 * sides of a limit.
 */
#include "core/station/sign_in_rules.h"
#include "test_main.h"

#include <QTest>

#include <nlohmann/json.hpp>

class TestSignInRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tokenIsRenewedPastHalfItsLife_data()
    {
        QTest::addColumn<qint64>("now");
        QTest::addColumn<bool>("renew");
        const qint64 exp = 1'800'000'000;
        QTest::addRow("fresh") << exp - 3600 << false;
        // The token lives 3600 s, so half its life is over at exp - 1800. That very second does
        // not count as past; renewal starts with 1799 s left.
        QTest::addRow("exactly half way") << exp - 1800 << false;
        QTest::addRow("one second past half way") << exp - 1799 << true;
        QTest::addRow("expired") << exp + 10 << true;
    }
    void tokenIsRenewedPastHalfItsLife()
    {
        QFETCH(qint64, now);
        QFETCH(bool, renew);
        WexleyToken token;
        token.expiresIn = 3600;
        token.payload.exp = 1'800'000'000;
        QCOMPARE(isPastHalfLife(token, now), renew);
    }

    void labelPrinterChoice_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("anyChosen");
        QTest::addRow("no printer: none chosen") << QStringList{} << "Zebra1" << "Zebra1" << false;
        QTest::addRow("current one kept") << QStringList{"Office", "Zebra1", "Zebra2"} << "Zebra1" << "Zebra1" << true;
        // An empty name is treated like a printer that has gone: the last of the installed list is
        // taken, here Zebra2.
        QTest::addRow("none chosen yet: the last") << QStringList{"Office", "Zebra2"} << "" << "Zebra2" << true;
        QTest::addRow("current one gone: the last") << QStringList{"Office", "Zebra2"} << "Zebra1" << "Zebra2" << true;
    }
    void labelPrinterChoice()
    {
        QFETCH(QStringList, installed);
        QFETCH(QString, current);
        QFETCH(QString, chosen);
        QFETCH(bool, anyChosen);
        const std::optional<QString> printer = chooseLabelPrinter(installed, current);
        QCOMPARE(printer.has_value(), anyChosen);
        if (printer)
            QCOMPARE(*printer, chosen);
    }

    void qrCodeGivesWayTenSecondsBeforeTheCodeExpires_data()
    {
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<bool>("due");
        QTest::addRow("just shown") << qint64(0) << false;
        // A code valid for 120 s has its limit at 120 - 10 = 110 s. The limit itself is not yet
        // due, 111 is.
        QTest::addRow("110 s of 120") << qint64(110) << false;
        QTest::addRow("111 s of 120") << qint64(111) << true;
    }
    void qrCodeGivesWayTenSecondsBeforeTheCodeExpires()
    {
        QFETCH(qint64, elapsed);
        QFETCH(bool, due);
        AccessTokenPayload code;
        code.nbf = 1'800'000'000;
        code.exp = code.nbf + 120;
        QCOMPARE(isQrCodeDue(elapsed, code), due);
    }

    void messageAppIdAsText_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("appId");
        QTest::addRow("text") << R"({"appId":"2612140205042"})" << "2612140205042";
        // The id has 13 digits and does not fit in 32 bits, so as a number it must be read in a
        // wider type to give the same text.
        QTest::addRow("number") << R"({"appId":2612140205042})" << "2612140205042";
        QTest::addRow("missing") << R"({"user":{"email":"a@b"}})" << "";
        QTest::addRow("null") << R"({"appId":null})" << "";
    }
    void messageAppIdAsText()
    {
        QFETCH(QString, body);
        QFETCH(QString, appId);
        QCOMPARE(messageAppId(ordered_json::parse(body.toStdString())), appId);
    }
};

STATION_TEST_GUILESS_MAIN(TestSignInRules)
#include "tst_sign_in_rules.moc"
