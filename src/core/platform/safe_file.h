#pragma once

#include <QByteArray>
#include <QString>

/// Whole-file reads and writes that never leave a half-written file behind: the bytes go to a
/// temporary file beside the target, are flushed to disk, and only then take the target's name.
/// A crash or a full disk mid-write leaves the target as it was. Blocking: run it off the UI thread.
/// Every failure is a `FileSystem` failure naming the file and the reason.
class SafeFile
{
public:
    static QByteArray read(const QString &path);
    /// Replaces the file's content (creating the file when it is missing).
    static void replace(const QString &path, const QByteArray &bytes);
    /// Creates the file with these bytes only if nothing exists under that name yet; false (and
    /// nothing written) when something does, also when another writer created it meanwhile.
    static bool createNew(const QString &path, const QByteArray &bytes);
};
