#include "core/programs/aws_s3_utils.h"

#include "core/network/paper_trail_client.h"
#include "core/platform/background.h"
#include "core/base/station_exception.h"
#include "core/platform/global.h"
#include "core/base/error_text.h"
#include "core/platform/helper.h"
#include "core/platform/platform.h"
#include "core/programs/process_runner.h"
#include "core/programs/zip_unpacker.h"
#include "core/settings/app_settings.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {

const QString kSettingsFile = QStringLiteral("appsettings.Production.json");

bool sameSettings(const AwsS3Settings &a, const AwsS3Settings &b)
{
    return a.region == b.region && a.host == b.host && a.bucketId == b.bucketId && a.accessKey == b.accessKey
           && a.secretKey == b.secretKey;
}

// A name or file part that would turn a path into another folder ("..", "a\b" on Windows) must not
// come from the store into a path on this machine.
bool isPlainPathPart(const QString &part)
{
    return !part.isEmpty() && part != QLatin1String(".") && part != QLatin1String("..")
           && !part.contains(QLatin1Char('\\')) && !part.contains(QLatin1Char(':'));
}

void writeDownload(const QString &path, const QByteArray &body, bool executable)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw StationException(StationException::Kind::FileSystem,
                               QStringLiteral("Cannot create the folder of %1").arg(path));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !file.commit())
        throw StationException(StationException::Kind::FileSystem,
                               QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    // The installer has passed the checksum; it has to be startable on systems with an executable bit.
    if (executable) {
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser);
    }
}

// What a failed program said: its error output, or its normal output when it wrote no error.
// Trimmed, since output nearly always ends with a line break that would dangle in a message.
QString outputText(const ProcessResult &result)
{
    const QString error = result.standardError.trimmed();
    return error.isEmpty() ? result.standardOutput.trimmed() : error;
}

} // namespace

AwsS3Utils::AwsS3Utils(const AppSettings &settings, const Platform &platform, QNetworkAccessManager &transport,
                       PaperTrailClient &log)
    : m_settings(settings)
    , m_platform(platform)
    , m_transport(transport)
    , m_log(log)
{
}

AppInfo AwsS3Utils::describe(const S3Object &object) const
{
    const QChar separator = Helper::separator(m_platform);
    AppInfo app;
    app.key = object.key;
    app.name = object.key.section(QLatin1Char('/'), 2, 2);
    app.lastModified = object.lastModified;
    app.downloadPath = Helper::joinPath({m_platform.tempPath(), Helper::stationsFolder(), object.key}, separator);
    app.installPath = Helper::programsPath(m_platform, app.name);
    return app;
}

void AwsS3Utils::inspectInstallation(AppInfo &app)
{
    app.executablePath = Helper::findExecutableFile(app.installPath);
    const QFileInfo executable(app.executablePath);
    app.isInstalled = !app.executablePath.isEmpty() && executable.exists();
    app.hasUpdate = app.isInstalled && executable.lastModified() < app.lastModified;
    app.settingsPath = Helper::findFileEndsWith(app.installPath, kSettingsFile);
}

std::shared_ptr<S3Client> AwsS3Utils::client()
{
    // Made again when sign-in changes the store settings: a client made before sign-in filled them
    // would otherwise keep failing for the whole run.
    if (!m_client || !sameSettings(m_client->settings(), m_settings.awsS3))
        m_client = std::make_shared<S3Client>(m_settings.awsS3, m_transport, m_log);
    return m_client;
}

QList<AppInfo> AwsS3Utils::appsFromListing(const QList<S3Object> &objects) const
{
    QList<AppInfo> apps = programsInListing(objects);
    for (AppInfo &app : apps)
        inspectInstallation(app);
    return apps;
}

QList<AppInfo> AwsS3Utils::programsInListing(const QList<S3Object> &objects) const
{
    // Which file of a program folder counts: the newest object wins. The store is how programs
    // are updated, so the file uploaded last is the one to compare, offer and install.
    QList<S3Object> kept;
    for (const S3Object &object : objects) {
        const QStringList parts = object.key.split(QLatin1Char('/'));
        if (parts.size() != 4 || !isPlainPathPart(parts[2]) || !isPlainPathPart(parts[3]))
            continue;
        auto same = std::find_if(kept.begin(), kept.end(), [&](const S3Object &k) {
            return k.key.section(QLatin1Char('/'), 2, 2) == parts[2];
        });
        if (same == kept.end())
            kept.append(object);
        else if (object.lastModified > same->lastModified)
            *same = object;
    }
    QList<AppInfo> apps;
    apps.reserve(kept.size());
    for (const S3Object &object : kept)
        apps.append(describe(object));
    return apps;
}

QCoro::Task<QList<AppInfo>> AwsS3Utils::fetchAppsFromS3(QString folder)
{
    const std::shared_ptr<S3Client> store = client();
    const QList<S3Object> objects = co_await store->listObjects(folder + QLatin1Char('/'));
    // Looking for a program's files walks its folder tree, however big the program is.
    const auto inspect = [apps = programsInListing(objects)]() mutable {
        for (AppInfo &app : apps)
            inspectInstallation(app);
        return apps;
    };
    co_return co_await runInBackground(inspect, &m_transport);
}

QCoro::Task<AwsS3Utils::StoreLists> AwsS3Utils::fetchStoreLists()
{
    StoreLists lists;
    const QString applications = Global::appsFolderOnS3(m_platform);
    const QString utilities = Global::utilsFolderOnS3(m_platform);
    try {
        lists.applications = co_await fetchAppsFromS3(applications);
    } catch (...) {
        lists.failures.append(errorText(std::current_exception()));
    }
    try {
        lists.utilities = co_await fetchAppsFromS3(utilities);
    } catch (...) {
        lists.failures.append(errorText(std::current_exception()));
    }
    co_return lists;
}

QStringList AwsS3Utils::installerArguments(const AppInfo &app)
{
    if (app.name.toLower() == QLatin1String("anydesk"))
        return {QStringLiteral("--install"), app.installPath, QStringLiteral("--start-with-win"),
                QStringLiteral("--create-shortcuts"), QStringLiteral("--create-desktop-icon"),
                QStringLiteral("--update-manually")};
    return {};
}

QCoro::Task<> AwsS3Utils::install(QString program, QStringList arguments, QString downloadedFile)
{
    try {
        const ProcessResult result = co_await ProcessRunner::run(program, arguments, true);
        if (result.succeeded()) {
            // Output ends with a line break almost always; the log line should not.
            const QString output = result.standardOutput.trimmed();
            m_log.sendInfoMessageToPaperTrail(
                output.isEmpty() ? downloadedFile + QLatin1String(" installed")
                                 : downloadedFile + QLatin1String(" installed: ") + output);
        } else {
            const QString detail = outputText(result);
            m_log.sendWarningMessageToPaperTrail(QLatin1String("Failed to install ") + downloadedFile
                                                             + QLatin1String(": ") + detail);
        }
    } catch (const std::exception &failure) {
        m_log.sendWarningMessageToPaperTrail(QString::fromLocal8Bit(failure.what()));
    }
}

QCoro::Task<bool> AwsS3Utils::loadAndInstallProgram(AppInfo app, S3Client::Progress progress)
{
    const std::shared_ptr<S3Client> store = client();
    QByteArray body = co_await store->getObject(app.key, std::move(progress));

    const bool isInstaller = app.downloadPath.endsWith(QLatin1String(".exe"));
    const bool isArchive = app.downloadPath.endsWith(QLatin1String(".zip"));
    // Tens of megabytes written, synced, inflated and written again file by file take seconds. The
    // download moves along, so that freeing it is the worker's business too.
    auto writeAndUnpack = [body = std::move(body), downloadPath = app.downloadPath, installPath = app.installPath,
                           isInstaller, isArchive] {
        writeDownload(downloadPath, body, isInstaller);
        return isArchive ? ZipUnpacker::unpack(body, installPath) : ZipUnpacker::Result();
    };
    const ZipUnpacker::Result unpacked = co_await runInBackground(std::move(writeAndUnpack), &m_transport);

    if (isArchive) {
        for (const QString &entry : unpacked.skipped)
            m_log.sendWarningMessageToPaperTrail(
                QStringLiteral("Not unpacked from %1: %2 would land outside %3").arg(app.key, entry, app.installPath));
    } else if (isInstaller) {
        // Started, not awaited: the installer runs on and reports its outcome to the log only.
        install(app.downloadPath, installerArguments(app), app.downloadPath);
    } else if (app.downloadPath.endsWith(QLatin1String(".deb"))) {
        install(QStringLiteral("sudo"), {QStringLiteral("apt"), QStringLiteral("install"), app.downloadPath},
                app.downloadPath);
    }
    co_return true;
}

QCoro::Task<bool> AwsS3Utils::runProgram(AppInfo app, QStringList arguments, bool silent, WarningNotifier showWarning)
{
    const ProcessResult result = co_await ProcessRunner::run(app.executablePath, arguments, true);
    if (result.succeeded())
        co_return true;
    if (!silent && showWarning) {
        QString detail = outputText(result);
        if (detail.isEmpty() && result.exitStatus == QProcess::CrashExit)
            detail = QStringLiteral("crashed");
        showWarning(app.executablePath + QLatin1Char(' ') + detail);
    }
    co_return false;
}
