// The program store's seeded content. The layout below is what the station
// meets on a real site: folder markers left behind by the S3 console, two
// releases of one program, a proxy with its settings file, a program that
// fails, an archive that tries to write outside its folder, an object whose
// kept checksum does not match its bytes, two utilities (the remote-support
// tool and an agent that keeps running) and the Windows side of the store.
#include "s3_store.h"

#include "program_archive.h"

#include <QDebug>

namespace {

QByteArray versionScript(const QString &name, const QString &version)
{
    return ProgramArchive::script(QStringLiteral("echo \"%1 %2 $*\"\nexit 0").arg(name, version));
}

// Answers "--get-status" with 0 only once it has been started, so the station's
// keep-running check can be seen to start it exactly once.
QByteArray remoteSupportScript()
{
    return ProgramArchive::script(QStringLiteral(
        "here=$(cd \"$(dirname \"$0\")\" && pwd)\n"
        "if [ \"$1\" = \"--get-status\" ]; then\n"
        "  if [ -f \"$here/.running\" ]; then echo running; exit 0; fi\n"
        "  echo \"not running\" >&2; exit 1\n"
        "fi\n"
        "date -u +%Y-%m-%dT%H:%M:%SZ > \"$here/.running\"\n"
        "echo \"AnyDesk 7.1.0 started $*\"\n"
        "exit 0"));
}

// A utility that stays up for as long as the station that started it: each start adds its
// process id to "starts" beside it, so a test can count the copies a station started.
QByteArray stationAgentScript()
{
    return ProgramArchive::script(QStringLiteral(
        "here=$(cd \"$(dirname \"$0\")\" && pwd)\n"
        "echo $$ >> \"$here/starts\"\n"
        "echo \"StationAgent 1.0.0 started\"\n"
        "while kill -0 \"$PPID\" 2>/dev/null; do sleep 1; done\n"
        "exit 0"));
}

QByteArray proxySettingsFile()
{
    return QByteArrayLiteral(
        "{\n"
        "  \"ConnectionStrings\": {\n"
        "    \"AppConfig\": \"Endpoint=https://config.quillon.example/;Label=LV\"\n"
        "  },\n"
        "  \"PapertrailSettings\": {\n"
        "    \"HostName\": \"\"\n"
        "  },\n"
        "  \"DfeSettings\": {\n"
        "    \"Login\": \"\",\n"
        "    \"Password\": \"\",\n"
        "    \"PressUrl\": \"\",\n"
        "    \"CallbackProxyUrl\": \"\"\n"
        "  },\n"
        "  \"Logging\": {\n"
        "    \"LogLevel\": {\n"
        "      \"Default\": \"Information\"\n"
        "    }\n"
        "  }\n"
        "}\n");
}

QDateTime utc(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
}

QByteArray built(const ProgramArchive &archive, const QString &key)
{
    QString problem;
    const QByteArray bytes = archive.build(&problem);
    if (bytes.isEmpty())
        qWarning().noquote() << "program store: cannot build" << key << ":" << problem;
    return bytes;
}

} // namespace

void S3Store::putSeed(const QString &key, const QByteArray &body, const QString &lastModified,
                      bool wrongChecksum)
{
    const QDateTime stamp = QDateTime::fromString(lastModified, Qt::ISODateWithMs);
    if (wrongChecksum) {
        putObjectWithWrongChecksum(key, body);
        m_objects[key].lastModified = stamp.toUTC();
    } else {
        putObjectAt(key, body, stamp);
    }
}

void S3Store::seedPrograms()
{
    const QString folderTime = QStringLiteral("2023-09-01T08:00:00.000Z");
    for (const char *marker : {"linux/apps/", "linux/apps/Scanner/", "linux/utils/", "windows/apps/",
                               "windows/apps/Scanner/", "windows/utils/"})
        putSeed(QString::fromLatin1(marker), {}, folderTime);

    struct Release {
        const char *key;
        const char *time;
        const char *version;
    };
    // Two releases of the scanner, the newer one listed second; each prints its
    // version when run, so which release a station keeps is plain to see. The
    // five-part key below them is not a program.
    for (const Release &release : {Release{"linux/apps/Scanner/Scanner-1.4.0.zip", "2024-03-04T09:15:00.000Z", "1.4.0"},
                                   Release{"linux/apps/Scanner/Scanner-1.5.0.zip", "2024-06-10T14:30:00.000Z", "1.5.0"},
                                   Release{"linux/apps/Scanner/old/Scanner-0.9.0.zip", "2023-11-20T10:00:00.000Z", "0.9.0"}}) {
        ProgramArchive archive(utc(release.time));
        archive.addFile(QStringLiteral("Scanner.exe"), versionScript(QStringLiteral("Scanner"), QString::fromLatin1(release.version)), true);
        archive.addFile(QStringLiteral("VERSION"), QByteArray(release.version) + '\n');
        putSeed(QString::fromLatin1(release.key), built(archive, QString::fromLatin1(release.key)), QString::fromLatin1(release.time));
    }

    {
        const QString key = QStringLiteral("linux/apps/PressProxy/PressProxy-2.3.1.zip");
        const QString time = QStringLiteral("2024-05-02T11:45:00.000Z");
        ProgramArchive archive(utc("2024-05-02T11:45:00.000Z"));
        archive.addFolder(QStringLiteral("bin"));
        archive.addFile(QStringLiteral("bin/PressProxy.exe"), versionScript(QStringLiteral("PressProxy"), QStringLiteral("2.3.1")), true);
        archive.addFile(QStringLiteral("appsettings.Production.json"), proxySettingsFile());
        putSeed(key, built(archive, key), time);
    }
    {
        const QString key = QStringLiteral("linux/apps/LabelDesigner/LabelDesigner-1.0.0.zip");
        const QString time = QStringLiteral("2024-04-18T07:30:00.000Z");
        ProgramArchive archive(utc("2024-04-18T07:30:00.000Z"));
        archive.addFile(QStringLiteral("LabelDesigner.exe"), versionScript(QStringLiteral("LabelDesigner"), QStringLiteral("1.0.0")), true);
        archive.addFile(QStringLiteral("../outside.txt"), "written outside the program folder\n");
        archive.addFile(QStringLiteral("docs/readme.txt"), "Label designer stand-in.\n");
        putSeed(key, built(archive, key), time);
    }
    {
        const QString key = QStringLiteral("linux/apps/Calibrator/Calibrator-1.2.0.zip");
        const QString time = QStringLiteral("2024-02-12T16:00:00.000Z");
        ProgramArchive archive(utc("2024-02-12T16:00:00.000Z"));
        archive.addFile(QStringLiteral("Calibrator.exe"),
                        ProgramArchive::script(QStringLiteral("echo \"calibration target not found\" >&2\nexit 3")), true);
        putSeed(key, built(archive, key), time);
    }
    {
        const QString key = QStringLiteral("linux/apps/ShiftReport/ShiftReport-1.0.0.zip");
        const QString time = QStringLiteral("2024-05-20T06:00:00.000Z");
        ProgramArchive archive(utc("2024-05-20T06:00:00.000Z"));
        archive.addFile(QStringLiteral("ShiftReport.exe"), versionScript(QStringLiteral("ShiftReport"), QStringLiteral("1.0.0")), true);
        putSeed(key, built(archive, key), time, true);
    }
    {
        const QString key = QStringLiteral("linux/utils/AnyDesk/AnyDesk-7.1.0.zip");
        const QString time = QStringLiteral("2024-01-15T12:00:00.000Z");
        ProgramArchive archive(utc("2024-01-15T12:00:00.000Z"));
        archive.addFile(QStringLiteral("AnyDesk.exe"), remoteSupportScript(), true);
        putSeed(key, built(archive, key), time);
    }

    {
        const QString key = QStringLiteral("linux/utils/StationAgent/StationAgent-1.0.0.zip");
        const QString time = QStringLiteral("2024-03-20T09:00:00.000Z");
        ProgramArchive archive(utc("2024-03-20T09:00:00.000Z"));
        archive.addFile(QStringLiteral("StationAgent.exe"), stationAgentScript(), true);
        putSeed(key, built(archive, key), time);
    }

    // The Windows side only has to be there for the platform filter to show;
    // its programs are not meant to run here.
    {
        const QString key = QStringLiteral("windows/apps/Scanner/Scanner-1.5.0.zip");
        ProgramArchive archive(utc("2024-06-10T14:30:00.000Z"));
        archive.addFile(QStringLiteral("Scanner.exe"), QByteArrayLiteral("MZ Scanner 1.5.0 (Windows build)"));
        putSeed(key, built(archive, key), QStringLiteral("2024-06-10T14:30:00.000Z"));
    }
    putSeed(QStringLiteral("windows/apps/PressProxy/PressProxySetup-2.3.1.exe"),
            QByteArrayLiteral("MZ PressProxy 2.3.1 installer (Windows build)"), QStringLiteral("2024-05-02T11:45:00.000Z"));
    putSeed(QStringLiteral("windows/utils/AnyDesk/AnyDesk.exe"),
            QByteArrayLiteral("MZ AnyDesk 7.1.0 (Windows build)"), QStringLiteral("2024-01-15T12:00:00.000Z"));
}
