/*
 * Unpacks a zip archive held in memory into a folder, one entry at a time. `unpack` filters each
 * name, creates folder entries directly, and reads a file entry completely, checksum included,
 * before `writeFile` puts it on disk. Refused names are collected in the result and do not stop
 * the run, while read and write failures throw. There is no rollback: files written before a throw
 * stay in place.
 */
#include "core/programs/zip_unpacker.h"

#include "core/base/station_exception.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

namespace {

// Unix mode bits as zip tools on Linux and macOS store them in the upper half.
constexpr quint32 kOwnerExec = 0100;
constexpr quint32 kGroupExec = 0010;
constexpr quint32 kOtherExec = 0001;
// Matches the upper byte of `versionCreated`, which names the system whose attribute format the
// entry uses: 0x0314 >> 8 is 3.
constexpr int kUnixHost = 3;

QFile::Permissions permissionsFor(const QuaZipFileInfo64 &info)
{
    // Readable by all, writable by us; only the executable bits come from the archive, so an
    // archive can make its programs startable but never make a file writable for others.
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser
                                     | QFile::ReadGroup | QFile::ReadOther;
    if ((info.versionCreated >> 8) != kUnixHost)
        return permissions;
    // An external attribute of 0x81ED0000 gives the mode 0100755, which has all three executable
    // bits set; 0100644 has none.
    const quint32 mode = info.externalAttr >> 16;
    if (mode & kOwnerExec)
        permissions |= QFile::ExeOwner | QFile::ExeUser;
    if (mode & kGroupExec)
        permissions |= QFile::ExeGroup;
    if (mode & kOtherExec)
        permissions |= QFile::ExeOther;
    return permissions;
}

void writeFile(const QString &path, const QByteArray &bytes, QFile::Permissions permissions)
{
    // Parent folders are made here as well, since an archive may list a file without listing its
    // folder first.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw StationException(StationException::Kind::FileSystem,
                               QStringLiteral("Cannot create the folder of %1").arg(path));
    // Written beside and renamed over: a program that is running can still be replaced.
    QSaveFile file(path);
    // Evaluated left to right, so a failed open or short write never reaches `commit()`, and the
    // file already at `path` keeps its content.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw StationException(StationException::Kind::FileSystem,
                               QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    // Applied by path after the commit, because until then `path` still names the old file, or
    // none.
    if (!QFile::setPermissions(path, permissions))
        throw StationException(StationException::Kind::FileSystem,
                               QStringLiteral("Cannot set the permissions of %1").arg(path));
}

} // namespace

// Works on the text alone and does not look at the disk. "C:tool" is refused even without a slash
// after the colon.
bool ZipUnpacker::isSafeEntryName(const QString &name)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) || drive.match(name).hasMatch())
        return false;
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    // Compares whole segments, so "a/../b" and "a\..\b" are refused while "..a/b" passes.
    const QStringList segments = name.split(separators);
    return !segments.contains(QStringLiteral(".."));
}

ZipUnpacker::Result ZipUnpacker::unpack(const QByteArray &archive, const QString &targetFolder)
{
    // `QBuffer` needs a non-const array. It must outlive `buffer` and `zip`, which the declaration
    // order ensures, as locals are destroyed in reverse.
    QByteArray bytes = archive;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip))
        throw StationException(StationException::Kind::Archive,
                               QStringLiteral("The program archive cannot be read (zip error %1)").arg(zip.getZipError()));

    Result result;
    // `goToNextFile()` returns false at the end and also on an error; the check after the loop
    // tells the two apart.
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            throw StationException(StationException::Kind::Archive,
                                   QStringLiteral("The program archive has an unreadable entry (zip error %1)")
                                       .arg(zip.getZipError()));
        if (info.name.isEmpty())
            continue;
        if (!isSafeEntryName(info.name)) {
            result.skipped << info.name;
            continue;
        }
        const QString target = targetFolder + QLatin1Char('/') + info.name;
        // A trailing separator marks a folder entry, which has no content to read and is not
        // listed in `written`.
        if (info.name.endsWith(QLatin1Char('/')) || info.name.endsWith(QLatin1Char('\\'))) {
            if (!QDir().mkpath(target))
                throw StationException(StationException::Kind::FileSystem,
                                       QStringLiteral("Cannot create the folder %1").arg(target));
            continue;
        }

        // Reads whichever entry `zip` currently stands on, so it has to be finished before the
        // loop moves on.
        QuaZipFile entry(&zip);
        if (!entry.open(QIODevice::ReadOnly))
            throw StationException(StationException::Kind::Archive,
                                   QStringLiteral("Cannot open %1 in the program archive (zip error %2)")
                                       .arg(info.name, QString::number(entry.getZipError())));
        // `readAll()` cannot report a failure itself and may return partial data, hence the error
        // check that follows.
        const QByteArray content = entry.readAll();
        if (entry.getZipError() != UNZ_OK)
            throw StationException(StationException::Kind::Archive,
                                   QStringLiteral("%1 in the program archive cannot be unpacked (zip error %2)")
                                       .arg(info.name, QString::number(entry.getZipError())));
        entry.close();
        // close() is where the CRC is checked: a damaged entry must not be installed.
        if (entry.getZipError() != UNZ_OK)
            throw StationException(StationException::Kind::Archive,
                                   QStringLiteral("%1 in the program archive is damaged (zip error %2)")
                                       .arg(info.name, QString::number(entry.getZipError())));
        // Reached only after the checksum has passed, so a damaged entry leaves any existing file
        // at `target` as it was.
        writeFile(target, content, permissionsFor(info));
        result.written << target;
    }
    if (zip.getZipError() != UNZ_OK)
        throw StationException(StationException::Kind::Archive,
                               QStringLiteral("The program archive cannot be read to its end (zip error %1)")
                                   .arg(zip.getZipError()));
    return result;
}
