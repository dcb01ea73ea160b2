/*
 * Checks the ZPL that ZplCreator writes for label printers, at three depths. Command lists and
 * returned y positions are compared as text, labelBytes is checked for the bytes it makes of that
 * text, and finally a whole label is rendered to an image by a node script and read back with a
 * barcode reader. The last test needs the node tools to be installed; the others need nothing
 * outside the program.
 */
#include "core/printing/label_bytes.h"
#include "core/printing/zpl_creator.h"

#include "barcode_reader.h"
#include "test_main.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// STATION_SOURCE_DIR must be defined as a string literal, since it is joined with the path at
// compile time.
QString toolsDir()
{
    return QStringLiteral(STATION_SOURCE_DIR "/tests/tools");
}

// A fixed moment keeps the printed line the same on each run. Its one-digit month, day, hour,
// minute and second also show the zero padding: 2024-03-09 07:05:02.
const QDateTime kPrintedAt(QDate(2024, 3, 9), QTime(7, 5, 2));

} // namespace

class TstZplCreator : public QObject
{
    Q_OBJECT

private slots:
    void freeTextLabel_data();
    void freeTextLabel();
    void builderOperations_data();
    void builderOperations();
    void unprintableCharacters();
    void emptyLabel();
    void labelBytesKeepLowByte_data();
    void labelBytesKeepLowByte();
    void freeTextLabelScans_data();
    void freeTextLabelScans();
};

// The barcode's x depends on the text's length: up to 15 characters it starts at 280, from 16 on
// at 50. The first two rows sit on either side of that limit.
void TstZplCreator::freeTextLabel_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("barcodeX");
    QTest::addRow("15 characters sit under the title") << QStringLiteral("BOX-0123456789A") << 280;
    QTest::addRow("16 characters take the width") << QStringLiteral("BOX-0123456789AB") << 50;
    QTest::addRow("a short text") << QStringLiteral("A") << 280;
}

void TstZplCreator::freeTextLabel()
{
    QFETCH(QString, text);
    QFETCH(int, barcodeX);

    const QString label = ZplCreator::freeTextLabel(text, kPrintedAt);
    // The positions follow from the sizes. The title at y 50 takes 70 dots, so the line is at 120;
    // the barcode at 320 is 200 high and ends at 520, 100 dots above the QR code at 620.
    const QStringList expected{
        QStringLiteral("^XA"),
        QStringLiteral("^FO300,50"),
        QStringLiteral("^ASN,50,70"),
        QStringLiteral("^FD%1^FS").arg(text),
        QStringLiteral("^FO0,120"),
        QStringLiteral("^GB795,0,2^FS"),
        QStringLiteral("^FO%1,320").arg(barcodeX),
        QStringLiteral("^BY3"),
        QStringLiteral("^BCN,200,Y,N,N"),
        QStringLiteral("^FD%1^FS").arg(text),
        QStringLiteral("^FO300,620"),
        QStringLiteral("^BQN,2,10"),
        QStringLiteral("^FDQA,%1^FS").arg(text),
        QStringLiteral("^FO0,1150"),
        QStringLiteral("^GB795,0,2^FS"),
        QStringLiteral("^FO200,1160"),
        QStringLiteral("^ASN,50,50"),
        QStringLiteral("^FDPrinted: 2024-03-09 07:05:02^FS"),
        QStringLiteral("^XZ"),
    };
    QCOMPARE(label.split(QLatin1Char('\n')), expected);
    QVERIFY(!label.endsWith(QLatin1Char('\n')));
}

void TstZplCreator::builderOperations_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<int>("nextY");

    QTest::addRow("text with the default size")
        << "text" << QStringList{"^FO10,20", "^ASN,50,50", "^FDhello^FS"} << 70;
    // The returned y grows by the width, not the height: 20 + 70 = 90, although the font command
    // still says 50 high.
    QTest::addRow("text 70 wide keeps 50 high")
        << "text70" << QStringList{"^FO10,20", "^ASN,50,70", "^FDhello^FS"} << 90;
    QTest::addRow("line returns its own y") << "line" << QStringList{"^FO0,20", "^GB795,0,2^FS"} << 20;
    QTest::addRow("barcode")
        << "barcode" << QStringList{"^FO10,20", "^BY3", "^BCN,200,Y,N,N", "^FDhello^FS"} << 220;
    QTest::addRow("QR code always at x 300")
        << "qr" << QStringList{"^FO300,20", "^BQN,2,10", "^FDQA,hello^FS"} << 120;
    // The operator's ^ and ~ would end the field and start commands: hex-escaped after ^FH.
    QTest::addRow("^ and ~ in a text go hex-escaped")
        << "caret" << QStringList{"^FO10,20", "^ASN,50,50", "^FH", "^FDa_5Eb_7Ec_5Fd^FS"} << 70;
    // 5E is the character code of ^ in hex. ^FH has to come before the field data, or the printer
    // would print _5E as typed.
    QTest::addRow("^ in a barcode") << "caretBarcode"
                                    << QStringList{"^FO10,20", "^BY3", "^BCN,200,Y,N,N", "^FH", "^FDA_5EB^FS"} << 220;
    QTest::addRow("^ in a QR code") << "caretQr" << QStringList{"^FO300,20", "^BQN,2,10", "^FH", "^FDQA,A_5EB^FS"}
                                    << 120;
    // A tab or line feed in a field breaks the printer's reading of it: escaped the same way.
    QTest::addRow("control characters in a text go hex-escaped")
        << "control" << QStringList{"^FO10,20", "^ASN,50,50", "^FH", "^FDa_09b_0Ac_7F^FS"} << 70;
    // Without ^FH an underscore has no special meaning, so it is left alone. Once a field is
    // escaped, a typed underscore must become _5F, as in the ^ and ~ row.
    QTest::addRow("a plain text with _ stays as typed")
        << "underscore" << QStringList{"^FO10,20", "^ASN,50,50", "^FDa_b^FS"} << 70;
}

void TstZplCreator::builderOperations()
{
    QFETCH(QString, operation);
    QFETCH(QStringList, commands);
    QFETCH(int, nextY);

    ZplCreator zpl;
    // An operation name that matches no branch leaves y at -1 and the command list empty, so a
    // mistyped row fails.
    int y = -1;
    if (operation == "text")
        y = zpl.addText("hello", 10, 20);
    else if (operation == "text70")
        y = zpl.addText("hello", 10, 20, 70);
    else if (operation == "line")
        y = zpl.addLine(20);
    else if (operation == "barcode")
        y = zpl.addBarcode("hello", 10, 20);
    else if (operation == "qr")
        y = zpl.addQrCode("hello", 20);
    else if (operation == "caret")
        y = zpl.addText("a^b~c_d", 10, 20);
    else if (operation == "caretBarcode")
        y = zpl.addBarcode("A^B", 10, 20);
    else if (operation == "caretQr")
        y = zpl.addQrCode("A^B", 20);
    else if (operation == "control")
        y = zpl.addText(QStringLiteral("a\tb\nc\x7f"), 10, 20);
    else if (operation == "underscore")
        y = zpl.addText("a_b", 10, 20);
    QCOMPARE(zpl.commands(), commands);
    QCOMPARE(y, nextY);
    QCOMPARE(zpl.label(), "^XA\n" + commands.join('\n') + "\n^XZ");
}

void TstZplCreator::unprintableCharacters()
{
    // Latin-1 characters such as é are printable, and so are ^, ~ and _, which can be escaped. The
    // second check shows that a repeated character is reported once, in order of first appearance.
    QCOMPARE(ZplCreator::unprintable(QStringLiteral("Box caf\u00e9 ^~_")), QString());
    QCOMPARE(ZplCreator::unprintable(QStringLiteral("\u20ac 5 \u20ac \u0141")), QStringLiteral("\u20ac\u0141"));
}

void TstZplCreator::emptyLabel()
{
    // With no commands the two newlines around the empty body remain, which leaves a blank line
    // between ^XA and ^XZ.
    QCOMPARE(ZplCreator().label(), QStringLiteral("^XA\n\n^XZ"));
}

void TstZplCreator::labelBytesKeepLowByte_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addRow("ASCII unchanged") << QStringLiteral("^XA^FDBox 12^FS^XZ") << QByteArray("^XA^FDBox 12^FS^XZ");
    QTest::addRow("Latin-1 is one byte") << QStringLiteral("caf\u00e9") << QByteArray("caf\xe9");
    // Only the low byte of a character survives: U+20AC becomes AC, U+0141 becomes 41, which is
    // the letter A, and U+4E2D becomes 2D.
    QTest::addRow("wider characters are cut, not encoded")
        << QStringLiteral("\u20ac\u0141\u4e2d") << QByteArray("\xac\x41\x2d");
    QTest::addRow("empty") << QString() << QByteArray();
}

void TstZplCreator::labelBytesKeepLowByte()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(labelBytes(text), bytes);
    // Bytes turned into text and back must stay the same, even where the first conversion lost
    // part of a character.
    QCOMPARE(labelBytes(labelText(bytes)), bytes);
}

void TstZplCreator::freeTextLabelScans_data()
{
    QTest::addColumn<QString>("text");
    // Dots per millimetre stand for the print head: 8 x 25.4 is about 203 dpi, and 12 is the 300
    // dpi class. A 12-character code is 501 dots wide and ends at 280 + 501 = 781, inside the 812
    // dots of 4 inches at 203 dpi.
    QTest::addColumn<int>("dotsPerMm");
    // At x 280 a 15-character Code 128 (600 dots at module 3) runs past the edge of a 4-inch label on a
    // 203 dpi head; it fits a 300 dpi head. From 16 characters on it starts at x 50 and fits both.
    QTest::addRow("15 characters, 300 dpi") << QStringLiteral("TAG-000000123-A") << 12;
    QTest::addRow("16 characters, 203 dpi") << QStringLiteral("SHIP-2024-000789") << 8;
    QTest::addRow("16 characters, 300 dpi") << QStringLiteral("SHIP-2024-000789") << 12;
    QTest::addRow("12 characters, 203 dpi") << QStringLiteral("BIN-A01-0042") << 8;
    QTest::addRow("^ ~ and _ print as typed") << QStringLiteral("A^B~C_D") << 12;
}

// The label as a Zebra printer would draw it, read back by a scanner.
void TstZplCreator::freeTextLabelScans()
{
    QFETCH(QString, text);
    QFETCH(int, dotsPerMm);

    const QString tools = toolsDir();
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    // A missing renderer fails the test instead of skipping it, so a run cannot pass without the
    // scan check.
    if (node.isEmpty() || !QFileInfo::exists(tools + QStringLiteral("/node_modules/zpl-renderer-js")))
        QFAIL(qPrintable(QStringLiteral("ZPL renderer missing: needs node and npm package zpl-renderer-js in %1 "
                                        "(scripts/bootstrap runs npm ci there)")
                             .arg(QDir::cleanPath(tools))));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString zplPath = dir.filePath(QStringLiteral("label.zpl"));
    const QString pngPath = dir.filePath(QStringLiteral("label.png"));
    QFile zplFile(zplPath);
    QVERIFY(zplFile.open(QIODevice::WriteOnly));
    zplFile.write(labelBytes(ZplCreator::freeTextLabel(text, kPrintedAt)));
    // Closing flushes the buffered data, so the renderer process finds the complete file.
    zplFile.close();

    QProcess render;
    render.setWorkingDirectory(tools);
    render.start(node, {tools + QStringLiteral("/render_zpl.cjs"), zplPath, pngPath, QString::number(dotsPerMm)});
    // The limit is in milliseconds, two minutes. The wait also returns false when the process
    // could not be started.
    QVERIFY2(render.waitForFinished(120000), "ZPL renderer did not finish");
    QVERIFY2(render.exitCode() == 0, render.readAllStandardError().constData());

    const QImage image(pngPath);
    QVERIFY(!image.isNull());
    QStringList found;
    for (const DecodedBarcode &code : readBarcodes(image))
        found << code.format + QLatin1Char(':') + code.text;
    // The order in which the reader finds the codes does not matter once they are sorted; Code128
    // comes before QRCode. The comparison then demands exactly these two, so a barcode cut off at
    // the label's edge fails.
    found.sort();
    QCOMPARE(found, (QStringList{QStringLiteral("Code128:") + text, QStringLiteral("QRCode:") + text}));
}

STATION_TEST_MAIN(TstZplCreator)
#include "tst_zpl_creator.moc"
