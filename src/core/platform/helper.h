#pragma once

#include <QString>
#include <QStringList>

class Platform;

/// Path helpers (no state): where station programs live on a platform, and finding files inside a
/// program's folder.
class Helper
{
public:
    /// The folder a station program is installed in: <program folder>/quillon-stations/<name>.
    /// Windows: the 32-bit program-files folder ("PROGRAMFILES(X86)", "C:\Program Files (x86)" when
    /// unset); elsewhere the home folder ("HOME", the user's home folder when unset).
    static QString programsPath(const Platform &platform, const QString &programName);
    /// "quillon-stations": the folder of station programs, installed or downloading.
    static QString stationsFolder();

    /// The first regular file below `folder` (links followed, file-system order) whose full path
    /// ends with `ending`, exactly and case-sensitively; "" when none. Creates `folder` when it is
    /// missing. Throws a `FileSystem` failure when a folder cannot be created or read.
    static QString findFileEndsWith(const QString &folder, const QString &ending);
    /// findFileEndsWith(folder, ".exe").
    static QString findExecutableFile(const QString &folder);

    /// Joins parts with exactly one separator between them; the parts themselves stay as they are.
    static QString joinPath(const QStringList &parts, QChar separator);
    /// The separator of the platform the station runs on ("\" on Windows, "/" elsewhere).
    static QChar separator(const Platform &platform);
};
