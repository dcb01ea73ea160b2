// The keyboard-wedge scanner's key strokes. Each input is a run of key-downs: a byte of 0xFF is
// Return, 0xFE the next key with Shift held, 0xFD a key without a character; any other byte is the
// character of that code. Codes come out with no framing left in them and the buffer never holds a
// whole prefix.
#include "fuzz_check.h"

#include "core/settings/app_settings.h"
#include "core/station/scanner_key_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const BarcodeScannerSettings scanner;
    ScannerKeyBuffer buffer;
    bool shift = false;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t byte = data[i];
        if (byte == 0xFE) {
            shift = true;
            continue;
        }
        const bool lineEndKey = byte == 0xFF;
        const QString text = byte == 0xFD || lineEndKey ? QString() : QString(QChar(char16_t(byte)));
        const QString before = buffer.text();
        const ScannerKeyBuffer::Step step = buffer.feed(text, lineEndKey, shift, scanner);
        shift = false;

        fuzzCheck(!buffer.text().contains(scanner.prefix), "the buffer never holds a prefix", buffer.text());
        if (text.isEmpty() && !lineEndKey)
            fuzzCheck(buffer.text() == before && !step.code, "a key without a character changes nothing");
        if (step.code) {
            fuzzCheck(buffer.text().isEmpty(), "a completed code empties the buffer", buffer.text());
            fuzzCheck(!step.code->contains(QLatin1Char('\n')), "a code holds no line feed", *step.code);
            fuzzCheck(!step.code->contains(scanner.postfix), "a code holds no postfix", *step.code);
            fuzzCheck(!step.code->contains(scanner.prefix), "a code holds no prefix", *step.code);
        } else if (step.appended && !buffer.text().isEmpty()) {
            fuzzCheck(buffer.text() == before + step.character, "a kept character goes at the end of the buffer",
                      before + " + " + step.character + " -> " + buffer.text());
        }
    }
    return 0;
}
