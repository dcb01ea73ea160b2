#pragma once

#include <QDateTime>
#include <QString>

/// One program of the store as this station sees it. Built from a listing, never stored.
struct AppInfo {
    QString name;           ///< the program's store folder, also its program folder's name
    QString key;            ///< the whole object key
    QString downloadPath;   ///< <temp>/quillon-stations/<key>
    QString installPath;    ///< Helper::programsPath(name)
    QString executablePath; ///< first "*.exe" below installPath, "" when none
    bool isInstalled = false;
    bool hasUpdate = false; ///< installed, and the executable is older than the store object
    QDateTime lastModified; ///< the store object's, UTC
    QString settingsPath;   ///< "appsettings.Production.json" below installPath, "" when none
};
