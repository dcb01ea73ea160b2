#pragma once

#include <QString>

class Platform;

/// Platform names and remembered settings (not global state): the program-store folders of a
/// platform, and the UV-file folder remembered per substrate size in the machine's key-value store.
class Global
{
public:
    /// "windows" on Windows, "linux" on every other platform.
    static QString platform(const Platform &platform);
    /// platform + "/apps": the station applications in the program store.
    static QString appsFolderOnS3(const Platform &platform);
    /// platform + "/utils": the utility programs in the program store.
    static QString utilsFolderOnS3(const Platform &platform);

    /// The remembered UV-file folder for a substrate size, "" when none is remembered.
    static QString getUvFilesPath(double width, double height);
    /// Remembers (or replaces) the UV-file folder for a substrate size; stored once this returns.
    static void saveUvFilesPath(const QString &folder, double width, double height);

    /// A substrate size as a decimal with at least one digit after the point: 12 -> "12.0", 12.5 -> "12.5".
    static QString substrateSize(double value);
    /// "substrate_" + width + "x" + height, each with at least one digit after the point.
    static QString uvFilesKey(double width, double height);
};
