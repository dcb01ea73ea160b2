#include "core/platform/safe_file.h"

#include "core/base/station_exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const QString &what, const QString &path, const QString &reason)
{
    throw StationException(StationException::Kind::FileSystem,
                           QStringLiteral("Cannot %1 %2: %3").arg(what, QDir::toNativeSeparators(path), reason));
}

// Writes `bytes` as the whole of `path`; failures speak of `shownPath`, the file the operator knows.
void writeWhole(const QString &path, const QByteArray &bytes, const QString &shownPath)
{
    QSaveFile file(path);
    // Writing in place would give up the very guarantee this class exists for.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("write"), shownPath, file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        fail(QStringLiteral("write"), shownPath, reason);
    }
    if (!file.commit())
        fail(QStringLiteral("write"), shownPath, file.errorString());
}

enum class Placed { placed, taken };

// Gives `part` the name `path` unless a file already has it, as one step of the file system:
// QFile::rename checks first and copies over the target when the rename then fails, so two
// writers of one name could both believe they wrote it.
Placed placeWithoutReplacing(const QString &part, const QString &path)
{
    const QByteArray from = QFile::encodeName(part);
    const QByteArray to = QFile::encodeName(path);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return Placed::placed;
    // Some file systems (shares among them) know no such rename: a hard link is just as exclusive.
    if (errno == EINVAL || errno == ENOSYS) {
        if (::link(from.constData(), to.constData()) == 0) {
            ::unlink(from.constData());
            return Placed::placed;
        }
    }
    const int error = errno;
    ::unlink(from.constData());
    if (error == EEXIST)
        return Placed::taken;
    fail(QStringLiteral("write"), path, QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

QByteArray SafeFile::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("read"), path, file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        fail(QStringLiteral("read"), path, file.errorString());
    return bytes;
}

void SafeFile::replace(const QString &path, const QByteArray &bytes)
{
    writeWhole(path, bytes, path);
}

bool SafeFile::createNew(const QString &path, const QByteArray &bytes)
{
    if (QFileInfo::exists(path))
        return false;
    // QSaveFile always replaces its target, so it writes a private sibling first, which then takes
    // the real name with a rename that refuses to replace anything (two answers for one file, or
    // a file another program put there meanwhile, keep the first).
    const QString part = path + QLatin1Char('.') + QUuid::createUuid().toString(QUuid::Id128) + QLatin1String(".part");
    try {
        writeWhole(part, bytes, path);
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    return placeWithoutReplacing(part, path) == Placed::placed;
}
