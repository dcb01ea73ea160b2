#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

// A broken promise of the code under test is a finding like a crash: say which one and stop, so
// libFuzzer keeps the input that showed it.
inline void fuzzCheck(bool held, const char *promise, const QString &detail = {})
{
    if (held)
        return;
    std::fprintf(stderr, "FINDING: %s\n%s\n", promise, qUtf8Printable(detail));
    std::abort();
}

inline QByteArray fuzzBytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}
