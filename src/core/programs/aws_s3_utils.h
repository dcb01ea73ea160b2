#pragma once

#include "core/programs/app_info.h"
#include "core/programs/s3_client.h"
#include "core/programs/s3_object.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

/// The station's program store: which programs the store holds for this platform, installing
/// them from it and starting them.
class AwsS3Utils
{
public:
    /// Shows a warning to the operator (the UI passes its warning notification).
    using WarningNotifier = std::function<void(const QString &)>;

    /// One AppInfo per program of the store folder (Global::appsFolderOnS3 / utilsFolderOnS3),
    /// in the order their names were first listed.
    static QCoro::Task<QList<AppInfo>> fetchAppsFromS3(QString folder);
    /// Downloads the program's file (checked against the store's SHA-256 before anything is
    /// written), unpacks an archive into the program folder, or starts an installer without
    /// waiting for it. True once the download and every unpacked file are written.
    static QCoro::Task<bool> loadAndInstallProgram(AppInfo app, S3Client::Progress progress = {});
    /// Runs the program and waits for it; true for exit code 0. Otherwise, unless `silent`, the
    /// operator is told the program's path and its error output.
    static QCoro::Task<bool> runProgram(AppInfo app, QStringList arguments = {}, bool silent = false,
                                        WarningNotifier showWarning = {});

    /// The programs of a listing: four-part keys only, one per name (the newest object wins).
    static QList<AppInfo> appsFromListing(const QList<S3Object> &objects);
    /// The arguments an installer gets: AnyDesk's unattended install options, none for others.
    static QStringList installerArguments(const AppInfo &app);
    /// Runs an installer or the package manager and logs its outcome; never throws.
    static QCoro::Task<> install(QString program, QStringList arguments, QString downloadedFile);

    /// The store client for the current settings, made on first use and again when they change.
    static std::shared_ptr<S3Client> client();
};
