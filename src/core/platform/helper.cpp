/*
 * Builds the folder paths of station programs and searches folder trees for a file by the end of
 * its path. The public searches create the starting folder if needed and then descend with walk,
 * which returns the first match or an empty string.
 */
#include "core/platform/helper.h"

#include "core/base/station_exception.h"
#include "core/platform/platform.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

// Goes depth first in whatever order the file system lists entries, so with several matching files
// it is not fixed which one is returned.
QString walk(const QString &folder, const QString &ending, QSet<QString> &visited)
{
    const QFileInfo self(folder);
    // On a folder the execute right means permission to enter it. The check runs for subfolders
    // too, so one that is closed ends the whole search unless a match was found before it.
    if (!self.isReadable() || !self.isExecutable())
        throw StationException(StationException::Kind::FileSystem,
                               QStringLiteral("Cannot read the folder %1: permission denied").arg(folder));
    // Links are followed, so a link back up the tree would otherwise never end the walk.
    const QString canonical = self.canonicalFilePath();
    if (visited.contains(canonical))
        return {};
    visited.insert(canonical);

    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        // isDir/isFile look through links; a dangling link is neither and is passed over.
        if (entry.isDir()) {
            const QString found = walk(entry.filePath(), ending, visited);
            if (!found.isEmpty())
                return found;
        } else if (entry.isFile()) {
            const QString path = QDir::toNativeSeparators(entry.filePath());
            if (path.endsWith(ending, Qt::CaseSensitive))
                return path;
        }
    }
    return {};
}

} // namespace

QChar Helper::separator(const Platform &platform)
{
    return platform.isWindows() ? QLatin1Char('\\') : QLatin1Char('/');
}

QString Helper::joinPath(const QStringList &parts, QChar separator)
{
    QString joined;
    for (const QString &part : parts) {
        if (part.isEmpty())
            continue;
        // Separators are added where both sides lack one but never removed: "a" and "b" give
        // "a/b", "a/" and "b" also give "a/b".
        if (!joined.isEmpty() && !joined.endsWith(separator) && !part.startsWith(separator))
            joined += separator;
        joined += part;
    }
    return joined;
}

QString Helper::programsPath(const Platform &platform, const QString &programName)
{
    QString base;
    if (platform.isWindows()) {
        base = platform.environmentVariable(QStringLiteral("PROGRAMFILES(X86)"));
        if (base.isEmpty())
            base = QStringLiteral("C:\\Program Files (x86)");
    } else {
        base = platform.environmentVariable(QStringLiteral("HOME"));
        if (base.isEmpty())
            base = QDir::homePath();
    }
    // With HOME set to "/home/op", the program "press" gives "/home/op/quillon-stations/press". An
    // empty program name is skipped by joinPath and gives the stations folder itself.
    return joinPath({base, stationsFolder(), programName}, separator(platform));
}

QString Helper::stationsFolder()
{
    return QStringLiteral("quillon-stations");
}

QString Helper::findFileEndsWith(const QString &folder, const QString &ending)
{
    // Asking about a program that is not installed leaves its empty folder behind, ready for it.
    if (!QDir().mkpath(folder))
        throw StationException(StationException::Kind::FileSystem,
                               QStringLiteral("Cannot create the folder %1").arg(folder));
    // Shared by all levels of one search and new for the next, so later searches see every folder
    // again.
    QSet<QString> visited;
    return walk(folder, ending, visited);
}

QString Helper::findExecutableFile(const QString &folder)
{
    // The comparison is case-sensitive, so a file ending in ".EXE" is not found.
    return findFileEndsWith(folder, QStringLiteral(".exe"));
}
