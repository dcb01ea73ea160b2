// The entry names of a program archive decide where its files land. A name the check lets through
// stays inside the program folder, read with "/" or with "\" as the separator (archives made on
// Windows use either).
#include "fuzz_check.h"

#include "core/programs/zip_unpacker.h"

#include <QDir>

namespace {

const QString kFolder = QStringLiteral("/opt/quillon/programs/Scanner");

bool staysInside(const QString &name)
{
    const QString cleaned = QDir::cleanPath(kFolder + QLatin1Char('/') + name);
    return cleaned == kFolder || cleaned.startsWith(kFolder + QLatin1Char('/'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString name = QString::fromUtf8(fuzzBytes(data, size));
    if (!ZipUnpacker::isSafeEntryName(name))
        return 0;
    fuzzCheck(staysInside(name), "a safe entry stays in the program folder", name);
    QString windowsName = name;
    windowsName.replace(QLatin1Char('\\'), QLatin1Char('/'));
    fuzzCheck(staysInside(windowsName), "a safe entry stays in the program folder with \\ as separator", name);
    return 0;
}
