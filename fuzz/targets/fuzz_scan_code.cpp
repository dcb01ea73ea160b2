// What a scanned code is taken for before any lookup: a JSON code's "barcode", a link to ignore, an
// entity code, or another station's sign-in code. Scanners send anything at all.
#include "fuzz_check.h"

#include "core/data/json_reader.h"
#include "core/workflow/scan_code.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString code = QString::fromUtf8(fuzzBytes(data, size));
    const ScanCode scanned = ScanCode::classify(code);
    switch (scanned.kind) {
    case ScanCode::Kind::Link:
        fuzzCheck(scanned.text == code && ScanCode::isAbsoluteUri(code), "only an absolute URI is a link", code);
        break;
    case ScanCode::Kind::SignIn:
        fuzzCheck(scanned.text == code && code.size() > ScanCode::maxEntityCodeLength && !ScanCode::isAbsoluteUri(code),
                  "only a long code that is no link signs in", code);
        break;
    case ScanCode::Kind::Entity:
        fuzzCheck(scanned.text == code || code.trimmed().startsWith(QLatin1Char('{')),
                  "an entity code is the whole code unless it came out of a JSON code", code);
        break;
    }

    // Any text a label carries in {"barcode": ...} comes back exactly, whatever its length.
    ordered_json wrapped = ordered_json::object();
    wrapped["barcode"] = toJsonText(code);
    const ScanCode unwrapped = ScanCode::classify(QString::fromStdString(wrapped.dump()));
    fuzzCheck(unwrapped.kind == ScanCode::Kind::Entity && unwrapped.text == code,
              "the barcode of a JSON code is looked up as it is", code);
    return 0;
}
