// The station's key stream: which runs of keys are scans, which are a person's typing into a field,
// and where a code ends, with the times between the keys.
#include "core/settings/app_settings.h"
#include "core/station/scanner_key_buffer.h"
#include "test_main.h"

#include <QTest>

namespace {

/// What a run of keys did.
struct Outcome {
    // Completed codes in the order the buffer gave them out; a line end on an empty buffer adds
    // none.
    QStringList codes;
    int fieldLineEnds = 0; ///< line ends left to the focused field
    int keptFromField = 0; ///< keys a field must not get (they end a scan)
    // Text still waiting in the buffer after the last key, such as "42" when no key has ended the
    // code.
    QString bufferAfter;
};

/// Plays a key script: every character is one key-down, 5 ms after the one before (a wedge
/// scanner's pace). "·" makes the next key come 300 ms later (a person's pace), "‖" 120 ms later (a
/// scanner's stall), "…" 2 s later; "⏎" is the Return key, "⇧" holds Shift for the next key, "⌃"
/// Ctrl and "⌥" Alt, "®" makes it a held key's repeat, "¶" is a change of page.
Outcome play(const QString &script, bool intoField)
{
    // The default settings: prefix "=::=", postfix ":==:", the suffixes CR, LF and Tab, and 50 ms
    // as the longest gap between keys. The usual 5 ms lies well inside that gap, the 120 ms and
    // 300 ms marks beyond it.
    const BarcodeScannerSettings scanner;
    ScannerKeyBuffer buffer;
    Outcome outcome;
    qint64 now = 1000;
    qint64 gap = 5;
    // One key object serves the whole script: intoField stays as set here, everything else is set
    // or cleared for each key.
    ScannerKeyBuffer::Key key;
    key.intoField = intoField;
    for (const QChar c : script) {
        if (c == QChar(0x00B7) || c == QChar(0x2016) || c == QChar(0x2026)) {
            // A mark replaces the next gap instead of adding to it and is no key itself. In
            // "A1\r·\n" the keys come at 1005, 1010, 1015 and 1315.
            gap = c == QChar(0x00B7) ? 300 : c == QChar(0x2016) ? 120 : 2000;
            continue;
        }
        if (c == QChar(0x2303)) {
            // Modifier marks add up until the next real key, so Ctrl and Alt marks in a row give
            // the AltGr combination.
            key.control = true;
            continue;
        }
        if (c == QChar(0x2325)) {
            key.alt = true;
            continue;
        }
        if (c == QChar(0x21E7)) {
            key.shift = true;
            continue;
        }
        if (c == QChar(0x00AE)) {
            key.autoRepeat = true;
            continue;
        }
        if (c == QChar(0x00B6)) {
            // A change of page takes no time and is no key: the next key still comes 5 ms after
            // the last one.
            buffer.discardText();
            continue;
        }
        now += gap;
        // A longer gap holds for one key only; the script then returns to the scanner's pace.
        gap = 5;
        key.atMs = now;
        key.lineEndKey = c == QChar(0x23CE);
        // The Return key and a plain "\r" in the script carry the same text and differ only in
        // lineEndKey, so the table can tell a key press from a character sent by a scanner.
        key.text = key.lineEndKey ? QStringLiteral("\r") : QString(c);
        const ScannerKeyBuffer::Step step = buffer.feed(key, scanner);
        // The code is optional, as most keys complete nothing; it must be checked before it is
        // read.
        if (step.code)
            outcome.codes << *step.code;
        outcome.fieldLineEnds += step.fieldLineEnd ? 1 : 0;
        outcome.keptFromField += step.endsScan ? 1 : 0;
        // Modifiers and the repeat flag hold for one key. Left set, a single Shift mark would turn
        // every later Tab of the script into Shift+Tab.
        key.shift = false;
        key.control = false;
        key.alt = false;
        key.autoRepeat = false;
    }
    outcome.bufferAfter = buffer.text();
    return outcome;
}

} // namespace

class TestScannerKeyBuffer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a script, whether a field has the focus, and what play() must report. The
    // column keptFromField counts keys and not scans, so it can exceed the number of codes.
    void keyStreams_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("intoField");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<int>("fieldLineEnds");
        QTest::addColumn<int>("keptFromField");
        QTest::addColumn<QString>("bufferAfter");

        // Nothing focused: the keyboard stands in for the scanner, at any pace.
        QTest::addRow("CR") << "SG30001\r" << false << QStringList{"SG30001"} << 0 << 1 << "";
        QTest::addRow("LF") << "SG30001\n" << false << QStringList{"SG30001"} << 0 << 1 << "";
        // Two codes but four kept keys: the LF 5 ms after a CR belongs to the same line end, so it
        // gives no empty code, yet a field must not get it either.
        QTest::addRow("CR LF is one line end") << "A1\r\nB2\r\n" << false << QStringList{"A1", "B2"} << 0 << 4 << "";
        QTest::addRow("LF CR is one line end") << "A1\n\rB2\n\r" << false << QStringList{"A1", "B2"} << 0 << 4 << "";
        QTest::addRow("Return LF") << "A1⏎\n" << false << QStringList{"A1"} << 0 << 2 << "";
        // The change of page drops the buffer's text but not its memory of the CR just seen;
        // otherwise the LF would not count as the second half, and one key would be kept instead
        // of two.
        QTest::addRow("CR LF across a change of page") << "SG30001\r¶\n" << false << QStringList{"SG30001"} << 0 << 2
                                                       << "";
        QTest::addRow("a late LF is a line end of its own, and empty")
            << "A1\r·\n" << false << QStringList{"A1"} << 0 << 1 << "";
        // The same key twice is no CR LF pair: the second Return meets an empty buffer and is not
        // counted as ending a scan.
        QTest::addRow("Enter Enter") << "A1⏎⏎" << false << QStringList{"A1"} << 0 << 1 << "";
        QTest::addRow("Enter on nothing") << "⏎" << false << QStringList{} << 0 << 0 << "";
        QTest::addRow("typed by hand, nothing focused") << "·4·2·⏎" << false << QStringList{"42"} << 0 << 1 << "";
        // The postfix completes the code with its last character and needs no line end; the one
        // kept key is that final colon.
        QTest::addRow("prefix and postfix") << "=::=AB1:==:" << false << QStringList{"AB1"} << 0 << 1 << "";
        QTest::addRow("text before the prefix is dropped") << "xy=::=42\n" << false << QStringList{"42"} << 0 << 1
                                                           << "";
        QTest::addRow("Ctrl+A is neither kept nor ends a code") << "42\x01" << false << QStringList{} << 0 << 0
                                                                << "42";
        QTest::addRow("Tab ends a code and is not part of it") << "42\t" << false << QStringList{"42"} << 0 << 1
                                                               << "";
        QTest::addRow("three Tab-ended scans are three codes")
            << "SG30001\tSG30002\tPB20001\t" << false << QStringList{"SG30001", "SG30002", "PB20001"} << 0 << 3 << "";
        QTest::addRow("Shift+Tab is a person's") << "42⇧\t" << false << QStringList{} << 0 << 0 << "42";
        QTest::addRow("Escape alone") << "\x1b" << false << QStringList{} << 0 << 0 << "";
        // The literal is split because a hex escape takes every hex digit that follows: written in
        // one piece, "\x1b2" would be a single character.
        QTest::addRow("Escape neither joins nor ends a code") << "4\x1b" "2\r" << false << QStringList{"42"} << 0 << 1
                                                              << "";
        QTest::addRow("Alt+x neither joins nor ends a code") << "4⌥x2\r" << false << QStringList{"42"} << 0 << 1 << "";
        QTest::addRow("Ctrl+Tab still ends it, Ctrl+v joins nothing")
            << "4⌃v2⌃\t" << false << QStringList{"42"} << 0 << 1 << "";
        // Ctrl and Alt held together are how AltGr arrives, so this character joins the code,
        // while Ctrl or Alt alone keeps a letter out.
        QTest::addRow("AltGr's characters join") << "a⌃⌥@b\r" << false << QStringList{"a@b"} << 0 << 1 << "";
        QTest::addRow("Ctrl+J is the scanner's line feed") << "42⌃\n" << false << QStringList{"42"} << 0 << 1 << "";
        QTest::addRow("a stray key before a pause is dropped") << "x…SG30001\r" << false << QStringList{"SG30001"}
                                                              << 0 << 1 << "";
        // The three quick keys "SG3" are already enough to mark a scanner's run, so "x" goes
        // although the scan stalls for 120 ms afterwards.
        QTest::addRow("a stray key before a stalling scan is dropped")
            << "x…SG3‖0001\r" << false << QStringList{"SG30001"} << 0 << 1 << "";
        QTest::addRow("typing by hand after a pause is one code") << "x…4·2·⏎" << false << QStringList{"x42"} << 0 << 1
                                                                 << "";
        // Here only two quick keys follow the pause. That is too few to tell a scanner from a
        // person, so the earlier "x" stays in the code.
        QTest::addRow("two keys after a pause are no scanner's run") << "x…42\r" << false << QStringList{"x42"} << 0
                                                                    << 1 << "";
        // Three keys are kept: the colon that completes the postfix, then the CR and LF that
        // follow the finished scan.
        QTest::addRow("a postfix's suffix belongs to its scan") << "=::=AB:==:\r\n" << false << QStringList{"AB"} << 0
                                                               << 3 << "";
        QTest::addRow("shifted LF ends what is there") << "42⇧\n" << false << QStringList{"42"} << 0 << 1 << "";

        // A field has the focus.
        QTest::addRow("a person types 12.5 and Return") << "·1·2·.·5·⏎" << true << QStringList{} << 1 << 0 << "";
        // The burst "125" is as quick as a scanner's, but the Return comes 300 ms later, longer
        // than a stall, so it is left to the field.
        QTest::addRow("a quick person: three keys in a burst, a pause, Return")
            << "·125·⏎" << true << QStringList{} << 1 << 0 << "";
        QTest::addRow("two quick keys and Return are too short for a scan") << "·12⏎" << true << QStringList{} << 1
                                                                             << 0 << "";
        // Four characters come 5 ms apart, which would pass for a scan by pace alone; the repeat
        // flag is what keeps them a person's.
        QTest::addRow("a held key's repeats are a person's") << "·1®1®1®1⏎" << true << QStringList{} << 1 << 0 << "";
        QTest::addRow("Return on an empty field is the field's") << "⏎" << true << QStringList{} << 1 << 0 << "";
        QTest::addRow("a scanner burst into a field") << "SB30003\r" << true << QStringList{"SB30003"} << 0 << 1
                                                      << "";
        QTest::addRow("a scanner burst after typing") << "·1·2·SB30003\r" << true << QStringList{"SB30003"} << 0 << 1
                                                      << "";
        QTest::addRow("a burst with CR LF into a field") << "SB30003\r\n" << true << QStringList{"SB30003"} << 0 << 2
                                                         << "";
        QTest::addRow("a framed code after typing") << "·1·=::=AB:==:" << true << QStringList{"AB"} << 0 << 1 << "";
        QTest::addRow("framed codes are scans at any pace, nothing focused")
            << "·=·:·:·=·A·B·:·=·=·:" << false << QStringList{"AB"} << 0 << 1 << "";
        // In a field a 300 ms pause ends the run, so "SB3" and "1" are dropped in turn and only
        // "2" remains.
        QTest::addRow("typing after a pause starts again") << "SB3·1·2" << true << QStringList{} << 0 << 0 << "2";
        QTest::addRow("a scanner's stalls inside a code") << "SG‖300‖01\r" << true << QStringList{"SG30001"} << 0 << 1
                                                         << "";
        QTest::addRow("a stall just before the suffix") << "SG30001‖\r" << true << QStringList{"SG30001"} << 0 << 1
                                                       << "";
        // One key before the stall is dropped, whereas the quick pair "SG" before a stall, two
        // rows up, stays part of its code.
        QTest::addRow("a person's lone key before a stall is not the scan's")
            << "·1‖SB30003\r" << true << QStringList{"SB30003"} << 0 << 1 << "";
        QTest::addRow("a person's quick pair and a key are no scan") << "·12‖5‖⏎" << true << QStringList{} << 1 << 0
                                                                    << "";
        QTest::addRow("a Tab-ended scan in a field") << "SB30003\t" << true << QStringList{"SB30003"} << 0 << 1 << "";
        // The person's Tab counts in neither column: it is no line end and ends no scan. The
        // buffer is emptied all the same.
        QTest::addRow("a person's Tab in a field is the field's") << "·1·2·\t" << true << QStringList{} << 0 << 0 << "";
        QTest::addRow("a postfix-only scan with a stall in a field") << "SG3‖0001:==:" << true
                                                                   << QStringList{"SG30001"} << 0 << 1 << "";
    }

    void keyStreams()
    {
        QFETCH(QString, script);
        QFETCH(bool, intoField);
        QFETCH(QStringList, codes);
        QFETCH(int, fieldLineEnds);
        QFETCH(int, keptFromField);
        QFETCH(QString, bufferAfter);

        const Outcome outcome = play(script, intoField);
        QCOMPARE(outcome.codes, codes);
        QCOMPARE(outcome.fieldLineEnds, fieldLineEnds);
        QCOMPARE(outcome.keptFromField, keptFromField);
        QCOMPARE(outcome.bufferAfter, bufferAfter);
    }

    // The two ranges of control characters, each end and the character beside it.
    void controlCharacterRanges_data()
    {
        // Inside are 0x00 to 0x1F and 0x7F to 0x9F; 0x20, 0x7E and 0xA0 are the neighbours just
        // outside.
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("control");
        QTest::addRow("NUL") << 0x00 << true;
        QTest::addRow("unit separator") << 0x1F << true;
        QTest::addRow("space") << 0x20 << false;
        QTest::addRow("tilde") << 0x7E << false;
        QTest::addRow("DEL") << 0x7F << true;
        QTest::addRow("last C1") << 0x9F << true;
        QTest::addRow("no-break space") << 0xA0 << false;
    }
    void controlCharacterRanges()
    {
        QFETCH(int, code);
        QFETCH(bool, control);
        QCOMPARE(ScannerKeyBuffer::isControlCharacter(QString(QChar(char16_t(code)))), control);
    }

    void aScanTypedIntoAFieldStartsWhereTheFieldWasLeft()
    {
        // The page takes the field's text at the first key of each run: the run that turns out a
        // scan is the one after the person's last key.
        const BarcodeScannerSettings scanner;
        ScannerKeyBuffer buffer;
        QList<int> runStarts;
        const QString keys = QStringLiteral("12SB1\r");
        // One time per key. The 400 ms gaps make "1", "2" and "S" each start a run; "B", "1" and
        // the CR follow 5 ms apart and continue the last one, hence the indexes 0, 1 and 2.
        const QList<qint64> times{0, 400, 800, 805, 810, 815};
        for (int i = 0; i < keys.size(); ++i) {
            ScannerKeyBuffer::Key key;
            key.text = keys.mid(i, 1);
            key.atMs = times[i];
            key.intoField = true;
            if (buffer.feed(key, scanner).startsRun)
                runStarts << i;
        }
        QCOMPARE(runStarts, (QList<int>{0, 1, 2}));
    }
};

STATION_TEST_GUILESS_MAIN(TestScannerKeyBuffer)
#include "tst_scanner_key_buffer.moc"
