#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

/// Unpacks a program archive into its program folder.
class ZipUnpacker
{
public:
    struct Result {
        QStringList written; ///< target paths of the files written, in archive order
        QStringList skipped; ///< entry names refused because they would land outside the folder
    };

    /// Entries in archive order; folders created, files written (replacing existing ones) with the
    /// archive's executable bits kept. Absolute names and names with a ".." segment are skipped.
    /// Throws an `Archive` failure for an unreadable archive, a `FileSystem` one for a failed write.
    static Result unpack(const QByteArray &archive, const QString &targetFolder);

    /// False for an absolute name or one with a ".." segment ("/" and "\" both separate).
    static bool isSafeEntryName(const QString &name);
};
