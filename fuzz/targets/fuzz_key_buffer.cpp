// The keyboard-wedge scanner's key strokes. Each input is a run of key-downs: a byte of 0xFF is
// Return, 0xFE the next key with Shift held, 0xFD a key without a character, 0xFC a pause of a
// person's pace before the next key, 0xFB a change of whether a field has the focus; any other byte
// is the character of that code. Codes come out non-empty, with no framing, line end or other
// control character left in them, and the buffer never holds a whole prefix.
#include "fuzz_check.h"

#include "core/settings/app_settings.h"
#include "core/station/scanner_key_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const BarcodeScannerSettings scanner;
    ScannerKeyBuffer buffer;
    ScannerKeyBuffer::Key key;
    qint64 gap = 5;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t byte = data[i];
        if (byte == 0xFE) {
            key.shift = true;
            continue;
        }
        if (byte == 0xFC) {
            gap = 400;
            continue;
        }
        if (byte == 0xFB) {
            key.intoField = !key.intoField;
            continue;
        }
        key.atMs += gap;
        gap = 5;
        key.lineEndKey = byte == 0xFF;
        key.text = byte == 0xFD || key.lineEndKey ? QString() : QString(QChar(char16_t(byte)));
        const QString before = buffer.text();
        const ScannerKeyBuffer::Step step = buffer.feed(key, scanner);
        key.shift = false;

        fuzzCheck(!buffer.text().contains(scanner.prefix), "the buffer never holds a prefix", buffer.text());
        if (key.text.isEmpty() && !key.lineEndKey)
            fuzzCheck(buffer.text() == before && !step.code, "a key without a character changes nothing");
        fuzzCheck(!(step.code && step.fieldLineEnd), "a line end is a scan's or the field's, not both");
        if (step.code) {
            fuzzCheck(!step.code->isEmpty(), "a code is never empty");
            fuzzCheck(buffer.text().isEmpty(), "a completed code empties the buffer", buffer.text());
            for (const QChar c : *step.code)
                fuzzCheck(!ScannerKeyBuffer::isControlCharacter(QString(c)), "a code holds no control character",
                          *step.code);
            fuzzCheck(!step.code->contains(scanner.postfix), "a code holds no postfix", *step.code);
            fuzzCheck(!step.code->contains(scanner.prefix), "a code holds no prefix", *step.code);
        } else if (step.appended && !buffer.text().isEmpty() && !step.startsRun) {
            fuzzCheck(buffer.text() == before + step.character, "a kept character goes at the end of the buffer",
                      before + " + " + step.character + " -> " + buffer.text());
        }
    }
    return 0;
}
