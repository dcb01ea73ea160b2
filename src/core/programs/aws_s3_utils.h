#pragma once

#include "core/programs/app_info.h"
#include "core/programs/s3_client.h"
#include "core/programs/s3_object.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class PaperTrailClient;
class Platform;
class QNetworkAccessManager;
struct AppSettings;

/// The station's program store: which programs the store holds for this platform, installing
/// them from it and starting them.
class AwsS3Utils
{
public:
    /// Every argument outlives the object; the store settings are read again on every request.
    AwsS3Utils(const AppSettings &settings, const Platform &platform, QNetworkAccessManager &transport,
               PaperTrailClient &log);
    AwsS3Utils(const AwsS3Utils &) = delete;
    AwsS3Utils &operator=(const AwsS3Utils &) = delete;

    /// Shows a warning to the operator (the UI passes its warning notification).
    using WarningNotifier = std::function<void(const QString &)>;

    /// The store's applications and utilities for the station's platform, read one after the other;
    /// a list that could not be read is left out and its failure's text listed instead.
    struct StoreLists {
        std::optional<QList<AppInfo>> applications;
        std::optional<QList<AppInfo>> utilities;
        QStringList failures;
    };
    QCoro::Task<StoreLists> fetchStoreLists();

    /// One AppInfo per program of the store folder (Global::appsFolderOnS3 / utilsFolderOnS3),
    /// in the order their names were first listed.
    QCoro::Task<QList<AppInfo>> fetchAppsFromS3(QString folder);
    /// Downloads the program's file (checked against the store's SHA-256 before anything is
    /// written), unpacks an archive into the program folder, or starts an installer without
    /// waiting for it. True once the download and every unpacked file are written.
    QCoro::Task<bool> loadAndInstallProgram(AppInfo app, S3Client::Progress progress = {});
    /// Runs the program and waits for it; true for exit code 0. Otherwise, unless `silent`, the
    /// operator is told the program's path and its error output.
    static QCoro::Task<bool> runProgram(AppInfo app, QStringList arguments = {}, bool silent = false,
                                        WarningNotifier showWarning = {});

    /// The programs of a listing: four-part keys only, one per name (the newest object wins).
    QList<AppInfo> appsFromListing(const QList<S3Object> &objects) const;
    /// The arguments an installer gets: AnyDesk's unattended install options, none for others.
    static QStringList installerArguments(const AppInfo &app);
    /// Runs an installer or the package manager and logs its outcome; never throws.
    QCoro::Task<> install(QString program, QStringList arguments, QString downloadedFile);

    /// The store client for the current settings, made on first use and again when they change.
    std::shared_ptr<S3Client> client();

private:
    /// The kept objects of a listing with their paths, not yet looked for on disk.
    QList<AppInfo> programsInListing(const QList<S3Object> &objects) const;
    AppInfo describe(const S3Object &object) const;
    /// Fills in what the program folder holds: executable, installed, update, settings file.
    static void inspectInstallation(AppInfo &app);

    const AppSettings &m_settings;
    const Platform &m_platform;
    QNetworkAccessManager &m_transport;
    PaperTrailClient &m_log;
    std::shared_ptr<S3Client> m_client;
};
