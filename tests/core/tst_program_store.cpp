#include "await_task.h"
#include "fake_http_server.h"
#include "log_listener.h"
#include "core/network/transport_failure.h"
#include "core/base/station_exception.h"
#include "core/platform/platform.h"
#include "core/programs/aws_s3_utils.h"
#include "core/programs/s3_client.h"
#include "core/programs/sig_v4_signer.h"
#include "core/programs/zip_unpacker.h"
#include "core/settings/app_settings.h"
#include "core/station/station.h"
#include "site_sim.h"
#include "test_main.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>
#include <qcoro/qcorotask.h>

#include <fstream>

namespace {

const QString kVectorsFile = QStringLiteral(STATION_SOURCE_DIR "/tests/data/sigv4-s3-vectors.json");

/// A Linux station whose home and temporary folders are the test's own.
class FakePlatform : public Platform
{
public:
    FakePlatform(QString home, QString temp)
        : m_home(std::move(home))
        , m_temp(std::move(temp))
    {
    }
    Os os() const override { return Os::Linux; }
    QString environmentVariable(const QString &name) const override
    {
        return name == QLatin1String("HOME") ? m_home : QString();
    }
    QString tempPath() const override { return m_temp; }

private:
    QString m_home;
    QString m_temp;
};

struct ZipEntry {
    QString name;
    QByteArray content;
    quint32 mode = 0100644; // regular file, rw-r--r--
};

QByteArray makeZip(const QList<ZipEntry> &entries, uint osCode = 3)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    zip.setOsCode(osCode);
    if (!zip.open(QuaZip::mdCreate))
        return {};
    for (const ZipEntry &entry : entries) {
        QuaZipNewInfo info(entry.name);
        info.externalAttr = entry.mode << 16;
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, info))
            return {};
        file.write(entry.content);
        file.close();
    }
    zip.close();
    return bytes;
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

void writeScript(const QString &path, const QString &body)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(("#!/bin/sh\n" + body + "\n").toUtf8());
    file.close();
    QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser));
}

QString listingXml(const QList<QPair<QString, QString>> &objects)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ListBucketResult "
                                 "xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\"><Name>quillon-stations</Name>"
                                 "<Prefix>linux/apps/</Prefix><KeyCount>%1</KeyCount><MaxKeys>1000</MaxKeys>"
                                 "<IsTruncated>false</IsTruncated>")
                      .arg(objects.size());
    for (const auto &[key, time] : objects)
        xml += QStringLiteral("<Contents><Key>%1</Key><LastModified>%2</LastModified><ETag>\"x\"</ETag>"
                              "<Size>1</Size><StorageClass>STANDARD</StorageClass></Contents>")
                   .arg(key, time);
    return xml + QStringLiteral("</ListBucketResult>");
}

QDateTime utc(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs).toUTC();
}

} // namespace

class TestProgramStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void signerKnownAnswers_data();
    void signerKnownAnswers();
    void uriEncode_data();
    void uriEncode();

    void listingBecomesOneAppPerProgram();
    void newestObjectWins_data();
    void newestObjectWins();
    void installedState_data();
    void installedState();
    void unreadableListingFails_data();
    void unreadableListingFails();
    void storeErrorBecomesClearText();
    void unconfiguredStoreFailsClearly_data();
    void unconfiguredStoreFailsClearly();

    void unpackSkipsEscapingEntriesAndKeepsExecBits();
    void unpackTwiceOverwrites();
    void damagedArchiveFails();
    void installFailuresKeepTheirKind_data();
    void installFailuresKeepTheirKind();

    void runProgramReportsExitCode_data();
    void runProgramReportsExitCode();
    void runProgramThatCannotStartFails();
    void installerOutcomeIsLogged_data();
    void installerOutcomeIsLogged();

    void downloadWithoutChecksumWritesNothing();
    void deadStoreFailsClearly();
    void deadStoreListsNeitherList();

    void simSignedListing();
    void simListingLogKeepsTheEncodedPrefix();
    void simStoreListsForThePlatform();
    void simRefusesWrongCredentials_data();
    void simRefusesWrongCredentials();
    void simInstallAndRun_data();
    void simInstallAndRun();
    void simChecksumMismatchWritesNothing();
    void simArchiveEscapeIsNotWritten();

private:
    void useStore(const QString &endpoint, const QString &accessKey, const QString &secretKey);
    void useSimStore();
    QString startSimulator();
    QString home() const { return m_root.filePath(QStringLiteral("home")); }
    QString temp() const { return m_root.filePath(QStringLiteral("tmp")); }
    QString programFolder(const QString &name) const { return home() + "/quillon-stations/" + name; }
    AwsS3Utils &store() { return m_station->awsS3Utils(); }

    QTemporaryDir m_root;
    // A fresh Linux station for every test, living in the test's own home and temporary folder.
    std::unique_ptr<Station> m_station;
    SiteSim m_site;
    QString m_simProblem;
    QString m_simEndpoint, m_simAccessKey, m_simSecretKey;
};

void TestProgramStore::initTestCase()
{
    QVERIFY(m_root.isValid());
    m_simProblem = startSimulator();
}

void TestProgramStore::init()
{
    // Every test starts with an empty home and temporary folder.
    QDir(home()).removeRecursively();
    QDir(temp()).removeRecursively();
    QVERIFY(QDir().mkpath(home()));
    QVERIFY(QDir().mkpath(temp()));
    m_station.reset();
    m_station = std::make_unique<Station>(DeploymentConfig {}, std::make_unique<FakePlatform>(home(), temp()));
}

void TestProgramStore::cleanupTestCase()
{
    m_station.reset();
    m_site.stop();
}

QString TestProgramStore::startSimulator()
{
    if (const QString problem = m_site.start(); !problem.isEmpty())
        return problem;
    try {
        std::ifstream in(m_site.configPath().toStdString());
        const ordered_json written = ordered_json::parse(in);
        const ordered_json &s3 = written.at("awsS3");
        m_simEndpoint = QString::fromStdString(s3.at("endpoint").get<std::string>());
        m_simAccessKey = QString::fromStdString(s3.at("accessKey").get<std::string>());
        m_simSecretKey = QString::fromStdString(s3.at("secretKey").get<std::string>());
    } catch (const std::exception &e) {
        return QStringLiteral("site simulator wrote an unreadable deployment config: %1").arg(e.what());
    }
    return {};
}

void TestProgramStore::useStore(const QString &endpoint, const QString &accessKey, const QString &secretKey)
{
    AwsS3Settings &s3 = m_station->appSettings().awsS3;
    s3.region = QStringLiteral("us-west-1");
    s3.host = endpoint;
    s3.bucketId = QStringLiteral("quillon-stations");
    s3.accessKey = accessKey;
    s3.secretKey = secretKey;
}

void TestProgramStore::useSimStore()
{
    useStore(m_simEndpoint, m_simAccessKey, m_simSecretKey);
}

#define REQUIRE_SIM()                                                                                                  \
    do {                                                                                                               \
        if (!m_simProblem.isEmpty())                                                                                   \
            QFAIL(qPrintable(m_simProblem));                                                                           \
        useSimStore();                                                                                                 \
    } while (false)

// --- Signature V4 -------------------------------------------------------------------------------

void TestProgramStore::signerKnownAnswers_data()
{
    QTest::addColumn<int>("index");
    std::ifstream in(kVectorsFile.toStdString());
    QVERIFY2(in.good(), qPrintable("known-answer file missing: " + kVectorsFile));
    const ordered_json vectors = ordered_json::parse(in);
    const auto &cases = vectors.at("cases");
    QVERIFY(!cases.empty());
    for (size_t i = 0; i < cases.size(); ++i)
        QTest::addRow("%s", cases[i].at("name").get<std::string>().c_str()) << int(i);
}

void TestProgramStore::signerKnownAnswers()
{
    QFETCH(int, index);
    std::ifstream in(kVectorsFile.toStdString());
    const ordered_json vectors = ordered_json::parse(in);
    const ordered_json &vector = vectors.at("cases").at(size_t(index));
    auto text = [](const ordered_json &json, const char *key) {
        return QByteArray::fromStdString(json.at(key).get<std::string>());
    };

    SigV4Signer::Request request;
    request.method = text(vector, "method");
    request.path = text(vector, "path");
    request.query = text(vector, "query");
    for (const auto &[name, value] : vector.at("headers").items())
        request.headers.append({QByteArray::fromStdString(name), QByteArray::fromStdString(value.get<std::string>())});
    request.payloadHash = text(vector.at("headers"), "x-amz-content-sha256");

    QDateTime at = QDateTime::fromString(QString::fromLatin1(text(vectors, "amzDate")), "yyyyMMdd'T'HHmmss'Z'");
    at.setTimeZone(QTimeZone::utc());
    const SigV4Signer signer(QString::fromLatin1(text(vectors, "accessKey")), QString::fromLatin1(text(vectors, "secretKey")),
                             QString::fromLatin1(text(vectors, "region")), QString::fromLatin1(text(vectors, "service")));
    const SigV4Signer::Signature signature = signer.sign(request, at);

    QCOMPARE(signature.signedHeaders, text(vector, "signedHeaders"));
    QCOMPARE(signature.signature, text(vector, "signature"));
    if (vector.contains("authorization"))
        QCOMPARE(signature.authorization, text(vector, "authorization"));
    if (vector.contains("canonicalRequestSha256"))
        QCOMPARE(SigV4Signer::sha256Hex(signature.canonicalRequest), text(vector, "canonicalRequestSha256"));
    if (vector.contains("canonicalQuery"))
        QCOMPARE(SigV4Signer::canonicalQuery(request.query), text(vector, "canonicalQuery"));
}

void TestProgramStore::uriEncode_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<bool>("keepSlash");
    QTest::addColumn<QByteArray>("encoded");

    QTest::addRow("key keeps its slashes") << "linux/apps/Scanner/Scanner-1.5.0.zip" << true
                                           << QByteArray("linux/apps/Scanner/Scanner-1.5.0.zip");
    QTest::addRow("query value encodes slashes") << "linux/apps/" << false << QByteArray("linux%2Fapps%2F");
    QTest::addRow("blank, plus and reserved characters")
        << "Label Maker+(1)!*'=&.zip" << true << QByteArray("Label%20Maker%2B%281%29%21%2A%27%3D%26.zip");
    QTest::addRow("unreserved stay, UTF-8 bytes in upper-case hex")
        << QString::fromUtf8("a-b_c.d~é") << true << QByteArray("a-b_c.d~%C3%A9");
    QTest::addRow("a percent sign is encoded, never taken as an escape") << "100%25" << true << QByteArray("100%2525");
}

void TestProgramStore::uriEncode()
{
    QFETCH(QString, raw);
    QFETCH(bool, keepSlash);
    QFETCH(QByteArray, encoded);
    QCOMPARE(SigV4Signer::uriEncode(raw.toUtf8(), keepSlash), encoded);
}

// --- Listing to AppInfo -----------------------------------------------------------------------------

void TestProgramStore::listingBecomesOneAppPerProgram()
{
    const QList<S3Object> objects = S3Client::parseListing(listingXml({
                                                                          {"linux/apps/", "2023-09-01T08:00:00.000Z"},
                                                                          {"linux/apps/Scanner/", "2023-09-01T08:00:00.000Z"},
                                                                          {"linux/apps/Scanner/Scanner.zip", "2024-03-04T09:15:00.000Z"},
                                                                          {"linux/apps/Scanner/old/Scanner.zip", "2025-01-01T00:00:00.000Z"},
                                                                          {"linux/apps/../evil.zip", "2024-01-01T00:00:00.000Z"},
                                                                          {"linux/apps/PressProxy/..", "2024-01-01T00:00:00.000Z"},
                                                                          {"linux/apps/Label Maker/Label Maker.zip", "2024-05-02T11:45:00.000Z"},
                                                                      })
                                                               .toUtf8());
    QCOMPARE(objects.size(), 7);

    const QList<AppInfo> apps = store().appsFromListing(objects);
    QCOMPARE(apps.size(), 2);

    const AppInfo &scanner = apps[0];
    QCOMPARE(scanner.name, QString("Scanner"));
    QCOMPARE(scanner.key, QString("linux/apps/Scanner/Scanner.zip"));
    QCOMPARE(scanner.lastModified, utc("2024-03-04T09:15:00.000Z"));
    QCOMPARE(scanner.downloadPath, temp() + "/quillon-stations/linux/apps/Scanner/Scanner.zip");
    QCOMPARE(scanner.installPath, programFolder("Scanner"));
    QCOMPARE(scanner.executablePath, QString());
    QCOMPARE(scanner.settingsPath, QString());
    QVERIFY(!scanner.isInstalled);
    QVERIFY(!scanner.hasUpdate);
    // Looking for the executable leaves the empty program folder behind.
    QVERIFY(QFileInfo(scanner.installPath).isDir());
    QVERIFY(QDir(scanner.installPath).isEmpty());

    QCOMPARE(apps[1].name, QString("Label Maker"));
    QCOMPARE(apps[1].installPath, programFolder("Label Maker"));
    // Nothing was made for the names that would have left the store's folders.
    QVERIFY(!QFileInfo::exists(home() + "/evil.zip"));
    QCOMPARE(QDir(home() + "/quillon-stations").entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList({"Label Maker", "Scanner"}));
}

void TestProgramStore::newestObjectWins_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("times");
    QTest::addColumn<QString>("kept");

    QTest::addRow("newer listed second") << QStringList{"linux/apps/S/S-1.4.zip", "linux/apps/S/S-1.5.zip"}
                                         << QStringList{"2024-03-04T09:15:00.000Z", "2024-06-10T14:30:00.000Z"}
                                         << "linux/apps/S/S-1.5.zip";
    QTest::addRow("newer listed first") << QStringList{"linux/apps/S/S-2.0.zip", "linux/apps/S/S-1.9.zip"}
                                        << QStringList{"2024-06-10T14:30:00.000Z", "2024-03-04T09:15:00.000Z"}
                                        << "linux/apps/S/S-2.0.zip";
    QTest::addRow("same time keeps the first")
        << QStringList{"linux/apps/S/a.zip", "linux/apps/S/b.zip"}
        << QStringList{"2024-03-04T09:15:00.000Z", "2024-03-04T09:15:00.000Z"} << "linux/apps/S/a.zip";
    QTest::addRow("an archive and an installer of one program")
        << QStringList{"linux/apps/S/S.zip", "linux/apps/S/S.deb", "linux/apps/S/S-old.zip"}
        << QStringList{"2024-01-01T00:00:00.000Z", "2024-02-01T00:00:00.000Z", "2023-01-01T00:00:00.000Z"}
        << "linux/apps/S/S.deb";
}

void TestProgramStore::newestObjectWins()
{
    QFETCH(QStringList, keys);
    QFETCH(QStringList, times);
    QFETCH(QString, kept);

    QList<S3Object> objects;
    for (qsizetype i = 0; i < keys.size(); ++i)
        objects.append({keys[i], QDateTime::fromString(times[i], Qt::ISODateWithMs), 1});
    const QList<AppInfo> apps = store().appsFromListing(objects);
    QCOMPARE(apps.size(), 1);
    QCOMPARE(apps[0].key, kept);
}

void TestProgramStore::installedState_data()
{
    QTest::addColumn<QString>("executable"); // relative to the program folder, "" for none
    QTest::addColumn<int>("ageDays");        // executable's age relative to the store object
    QTest::addColumn<bool>("withSettings");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("update");

    QTest::addRow("written before the object changed") << "bin/Proxy.exe" << -3 << true << true << true;
    QTest::addRow("written after the object changed") << "bin/Proxy.exe" << 3 << false << true << false;
    QTest::addRow("a .deb-installed program has no .exe") << "" << 0 << false << false << false;
    QTest::addRow("an .EXE does not count") << "Proxy.EXE" << -3 << false << false << false;
}

void TestProgramStore::installedState()
{
    QFETCH(QString, executable);
    QFETCH(int, ageDays);
    QFETCH(bool, withSettings);
    QFETCH(bool, installed);
    QFETCH(bool, update);

    const QDateTime storeTime = utc("2024-05-02T11:45:00.000Z");
    const QString folder = programFolder("Proxy");
    QVERIFY(QDir().mkpath(folder + "/bin"));
    if (!executable.isEmpty()) {
        QFile file(folder + "/" + executable);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
        QVERIFY(file.flush());
        QVERIFY(file.setFileTime(storeTime.addDays(ageDays), QFileDevice::FileModificationTime));
    }
    if (withSettings) {
        QFile settings(folder + "/config/appsettings.Production.json");
        QVERIFY(QDir().mkpath(folder + "/config"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
    }

    const QList<AppInfo> apps = store().appsFromListing({{"linux/apps/Proxy/Proxy.zip", storeTime, 1}});
    QCOMPARE(apps.size(), 1);
    QCOMPARE(apps[0].isInstalled, installed);
    QCOMPARE(apps[0].hasUpdate, update);
    QCOMPARE(apps[0].executablePath, installed ? folder + "/" + executable : QString());
    QCOMPARE(apps[0].settingsPath, withSettings ? folder + "/config/appsettings.Production.json" : QString());
}

void TestProgramStore::unreadableListingFails_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addRow("not XML") << QByteArray("<html>gateway says hello");
    QTest::addRow("an error document") << QByteArray("<Error><Code>AccessDenied</Code></Error>");
    QTest::addRow("object without a time")
        << listingXml({{"linux/apps/S/S.zip", ""}}).toUtf8();
    QTest::addRow("object with a broken time") << listingXml({{"linux/apps/S/S.zip", "yesterday"}}).toUtf8();
    QTest::addRow("cut short") << listingXml({{"linux/apps/S/S.zip", "2024-01-01T00:00:00.000Z"}}).toUtf8().chopped(30);
}

void TestProgramStore::unreadableListingFails()
{
    QFETCH(QByteArray, body);
    QVERIFY(failureKind([&] { S3Client::parseListing(body); }) == StationException::Kind::ProgramStore);
}

void TestProgramStore::storeErrorBecomesClearText()
{
    const StationException failure = S3Client::errorFor(
        "list the programs in linux/apps/", 403,
        "<?xml version=\"1.0\"?><Error><Code>SignatureDoesNotMatch</Code><Message>The request signature we calculated "
        "does not match the signature you provided.</Message><RequestId>1</RequestId></Error>");
    QCOMPARE(failure.kind(), StationException::Kind::ProgramStore);
    QCOMPARE(failure.text(), QString("Cannot list the programs in linux/apps/: the program store answered 403 "
                                     "SignatureDoesNotMatch: The request signature we calculated does not match "
                                     "the signature you provided."));
    // A proxy's HTML page still gives a usable text.
    QCOMPARE(S3Client::errorFor("download x", 502, "<html>bad gateway</html>").text(),
             QString("Cannot download x: the program store answered 502"));
}

void TestProgramStore::unconfiguredStoreFailsClearly_data()
{
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("mentions");

    QTest::addRow("before sign-in") << "" << "" << "awsS3.host";
    QTest::addRow("no secret") << "http://127.0.0.1:1" << "" << "awsS3.secretKey";
    QTest::addRow("not a web address") << "ftp://store.example.com" << "s" << "ftp://store.example.com";
}

void TestProgramStore::unconfiguredStoreFailsClearly()
{
    QFETCH(QString, endpoint);
    QFETCH(QString, secret);
    QFETCH(QString, mentions);

    useStore(endpoint, "AKIAEXAMPLE", secret);
    const auto outcome = expectFailure<StationException>(store().fetchAppsFromS3("linux/apps"));
    QVERIFY2(outcome.failure, qPrintable(outcome.otherwise));
    const StationException &failure = *outcome.failure;
    QCOMPARE(failure.kind(), StationException::Kind::ProgramStore);
    QVERIFY2(failure.text().contains(mentions), qPrintable(failure.text()));
}

// --- Unpacking --------------------------------------------------------------------------------------

void TestProgramStore::unpackSkipsEscapingEntriesAndKeepsExecBits()
{
    const QString folder = programFolder("Tool");
    const QByteArray archive = makeZip({
        {"bin/", {}, 040755},
        {"bin/Tool.exe", "#!/bin/sh\necho tool\n", 0100755},
        {"../outside.txt", "escaped"},
        {"/tmp/absolute.txt", "escaped"},
        {"docs/../../sneaky.txt", "escaped"},
        {"..\\windows-style.txt", "escaped"},
        {"appsettings.Production.json", "{}", 0100600},
        {"docs/readme..txt", "dots inside a name are fine"},
    });
    QVERIFY(!archive.isEmpty());

    const ZipUnpacker::Result result = ZipUnpacker::unpack(archive, folder);
    QCOMPARE(result.skipped, QStringList({"../outside.txt", "/tmp/absolute.txt", "docs/../../sneaky.txt",
                                          "..\\windows-style.txt"}));
    QCOMPARE(result.written, QStringList({folder + "/bin/Tool.exe", folder + "/appsettings.Production.json",
                                          folder + "/docs/readme..txt"}));
    QVERIFY(!QFileInfo::exists(programFolder("outside.txt")));
    QVERIFY(!QFileInfo::exists(home() + "/sneaky.txt"));
    QVERIFY(!QFileInfo::exists("/tmp/absolute.txt") || readText("/tmp/absolute.txt") != "escaped");

    const QFileInfo tool(folder + "/bin/Tool.exe");
    QVERIFY(tool.permissions() & QFile::ExeOwner);
    QVERIFY(tool.permissions() & QFile::ExeOther);
    const QFileInfo settings(folder + "/appsettings.Production.json");
    QVERIFY(!(settings.permissions() & QFile::ExeOwner));
    // An unpacked program starts.
    QProcess run;
    run.start(tool.filePath(), {});
    QVERIFY(run.waitForFinished(10000));
    QCOMPARE(run.readAllStandardOutput(), QByteArray("tool\n"));

    // An archive made on Windows carries no unix modes: nothing becomes executable by accident.
    const QByteArray windowsArchive = makeZip({{"Setup.exe", "MZ", 0100755}}, 0);
    ZipUnpacker::unpack(windowsArchive, programFolder("Win"));
    QVERIFY(!(QFileInfo(programFolder("Win") + "/Setup.exe").permissions() & QFile::ExeOwner));
}

void TestProgramStore::unpackTwiceOverwrites()
{
    const QString folder = programFolder("Tool");
    ZipUnpacker::unpack(makeZip({{"Tool.exe", "version 1", 0100755}, {"only-in-1.txt", "1"}}), folder);
    ZipUnpacker::unpack(makeZip({{"Tool.exe", "v2", 0100644}}), folder);
    QCOMPARE(readText(folder + "/Tool.exe"), QString("v2"));
    // The permissions are the new archive's too, not what the old file had.
    QVERIFY(!(QFileInfo(folder + "/Tool.exe").permissions() & QFile::ExeOwner));
    QCOMPARE(readText(folder + "/only-in-1.txt"), QString("1"));
}

void TestProgramStore::damagedArchiveFails()
{
    // Content that does not compress, so the damaged byte below lies inside the entry's data.
    QByteArray content(4096, Qt::Uninitialized);
    QRandomGenerator noise(7);
    for (char &c : content)
        c = char(noise.bounded(256));
    QByteArray archive = makeZip({{"Tool.exe", content, 0100755}});
    QVERIFY(failureKind([&] { ZipUnpacker::unpack("not a zip at all", programFolder("Tool")); }) == StationException::Kind::Archive);
    // Damage the compressed data: the CRC check must stop the file from being installed.
    archive[200] = char(archive[200] ^ 0x55);
    QVERIFY(failureKind([&] { ZipUnpacker::unpack(archive, programFolder("Tool")); }) == StationException::Kind::Archive);
    QVERIFY(!QFileInfo::exists(programFolder("Tool") + "/Tool.exe"));
}

// --- Failures of an install come back as they were thrown -------------------------------------------

void TestProgramStore::installFailuresKeepTheirKind_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addRow("not an archive") << "garbage";
    QTest::addRow("damaged entry") << "damaged";
    QTest::addRow("download folder cannot be made") << "blocked-download";
    QTest::addRow("program folder cannot be made") << "blocked-program";
}

void TestProgramStore::installFailuresKeepTheirKind()
{
    QFETCH(QString, fault);
    const QString key = QStringLiteral("linux/apps/Tool/Tool.zip");
    QByteArray content(4096, Qt::Uninitialized);
    QRandomGenerator noise(11);
    for (char &c : content)
        c = char(noise.bounded(256));
    QByteArray archive = makeZip({{"Tool.exe", content, 0100755}});
    if (fault == "garbage")
        archive = "not a zip at all";
    else if (fault == "damaged")
        archive[200] = char(archive[200] ^ 0x55); // inside the entry's data: its CRC no longer holds

    FakeHttpServer server;
    QVERIFY(server.listen());
    useStore(server.baseUrl(), "AKIAEXAMPLE", "secret");
    const QByteArray checksum = QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toBase64();
    server.respond("GET", "/quillon-stations/" + key.toUtf8(), {200, "OK", archive, {{"x-amz-checksum-sha256", checksum}}});
    const AppInfo app = store().appsFromListing({{key, utc("2024-01-01T00:00:00.000Z"), archive.size()}}).first();

    // What the same work throws when done in place, on this thread.
    QString expected;
    if (fault == "blocked-download") {
        // A plain file where the download's folder should be.
        QVERIFY(QDir().mkpath(temp() + "/quillon-stations/linux/apps"));
        QFile blocker(temp() + "/quillon-stations/linux/apps/Tool");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        expected = "FileSystem: Cannot create the folder of " + app.downloadPath;
    } else if (fault == "blocked-program") {
        QVERIFY(QDir(app.installPath).removeRecursively());
        QFile blocker(app.installPath);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        expected = "FileSystem: Cannot create the folder of " + app.installPath + "/Tool.exe";
    } else {
        try {
            ZipUnpacker::unpack(archive, m_root.filePath("elsewhere"));
        } catch (const StationException &failure) {
            if (failure.kind() == StationException::Kind::Archive)
                expected = "Archive: " + failure.text();
        }
    }
    QVERIFY(!expected.isEmpty());

    QString caught;
    try {
        awaitTask(store().loadAndInstallProgram(app));
    } catch (const StationException &failure) {
        if (failure.kind() == StationException::Kind::Archive)
            caught = "Archive: " + failure.text();
        else if (failure.kind() == StationException::Kind::FileSystem)
            caught = "FileSystem: " + failure.text();
    } catch (const std::exception &failure) {
        caught = QString::fromUtf8(failure.what());
    }
    QCOMPARE(caught, expected);
    QVERIFY(!QFileInfo::exists(app.installPath + "/Tool.exe"));
}

// --- Running programs -------------------------------------------------------------------------------

void TestProgramStore::runProgramReportsExitCode_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("succeeded");
    QTest::addColumn<QString>("notification"); // after "<path> "; "-" for none

    QTest::addRow("exit 0") << "echo fine; echo noise >&2; exit 0" << QStringList{} << false << true << "-";
    QTest::addRow("failure shows the error output")
        << "echo out; echo 'calibration target not found' >&2; exit 3" << QStringList{} << false << false
        << "calibration target not found";
    QTest::addRow("failure without error output shows the output")
        << "echo 'only stdout'; exit 1" << QStringList{} << false << false << "only stdout";
    QTest::addRow("silent failure shows nothing") << "echo err >&2; exit 3" << QStringList{} << true << false << "-";
    QTest::addRow("silent success") << "exit 0" << QStringList{} << true << true << "-";
    QTest::addRow("arguments arrive unsplit, no shell")
        << "[ \"$#\" = 2 ] && [ \"$1\" = '--get-status' ] && [ \"$2\" = 'a b;c' ] || { echo \"got $*\" >&2; exit 9; }"
        << QStringList{"--get-status", "a b;c"} << false << true << "-";
    QTest::addRow("killed by a signal is a failure") << "kill -9 $$" << QStringList{} << false << false << "crashed";
}

void TestProgramStore::runProgramReportsExitCode()
{
    QFETCH(QString, script);
    QFETCH(QStringList, arguments);
    QFETCH(bool, silent);
    QFETCH(bool, succeeded);
    QFETCH(QString, notification);

    AppInfo app;
    app.name = "Tool";
    app.installPath = programFolder("Tool");
    app.executablePath = app.installPath + "/Tool.exe";
    writeScript(app.executablePath, script);

    QStringList shown;
    const bool result = QCoro::waitFor(
        AwsS3Utils::runProgram(app, arguments, silent, [&shown](const QString &text) { shown << text; }));
    QCOMPARE(result, succeeded);
    QCOMPARE(shown, notification == "-" ? QStringList{} : QStringList{app.executablePath + " " + notification});
}

void TestProgramStore::runProgramThatCannotStartFails()
{
    AppInfo app;
    app.executablePath = programFolder("Missing") + "/Missing.exe";
    QStringList shown;
    const auto outcome = expectFailure<StationException>(
        AwsS3Utils::runProgram(app, {}, false, [&shown](const QString &text) { shown << text; }));
    QVERIFY2(outcome.failure, qPrintable(outcome.otherwise));
    const StationException &failure = *outcome.failure;
    QCOMPARE(failure.kind(), StationException::Kind::Process);
    QVERIFY2(failure.text().contains(app.executablePath), qPrintable(failure.text()));
    QVERIFY(shown.isEmpty());
}

void TestProgramStore::installerOutcomeIsLogged_data()
{
    QTest::addColumn<QString>("script"); // "" for an installer that cannot be started
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("message"); // %1 = the downloaded file

    QTest::addRow("installed with output") << "echo 'setup done'; exit 0" << "INFO" << "%1 installed: setup done";
    QTest::addRow("installed quietly") << "exit 0" << "INFO" << "%1 installed";
    QTest::addRow("failed with error output") << "echo out; echo 'disk full' >&2; exit 2" << "WARNING"
                                              << "Failed to install %1: disk full";
    QTest::addRow("failed with output only") << "echo 'needs rights'; exit 5" << "WARNING"
                                             << "Failed to install %1: needs rights";
    QTest::addRow("cannot start") << "" << "WARNING" << "Cannot start %1: ";
}

void TestProgramStore::installerOutcomeIsLogged()
{
    QFETCH(QString, script);
    QFETCH(QString, level);
    QFETCH(QString, message);

    LogListener log(m_station->paperTrail());
    const QString installer = temp() + "/quillon-stations/linux/utils/Tool/Setup.exe";
    if (!script.isEmpty())
        writeScript(installer, script);
    QCoro::waitFor(store().install(installer, {}, installer));

    const QString expected = message.arg(installer);
    QTRY_VERIFY2(std::any_of(log.lines().cbegin(), log.lines().cend(),
                             [&](const QString &line) {
                                 return line.contains(" " + level + " | ") && line.section(" | ", 1).startsWith(expected);
                             }),
                 qPrintable(log.lines().join('\n')));
}

// --- Downloads against a plain HTTP peer ------------------------------------------------------------

void TestProgramStore::downloadWithoutChecksumWritesNothing()
{
    FakeHttpServer server;
    QVERIFY(server.listen());
    useStore(server.baseUrl(), "AKIAEXAMPLE", "secret");
    const QByteArray archive = makeZip({{"Label Maker.exe", "x", 0100755}});
    server.respond("GET", "/quillon-stations/linux/apps/Label%20Maker/Label%20Maker%201.0.zip", {200, "OK", archive});

    const QList<AppInfo> apps = store().appsFromListing(
        {{"linux/apps/Label Maker/Label Maker 1.0.zip", utc("2024-01-01T00:00:00.000Z"), archive.size()}});
    QCOMPARE(apps.size(), 1);
    const auto outcome = expectFailure<StationException>(store().loadAndInstallProgram(apps[0]));
    QVERIFY2(outcome.failure, qPrintable(outcome.otherwise));
    const StationException &failure = *outcome.failure;
    QCOMPARE(failure.kind(), StationException::Kind::ProgramStore);
    QVERIFY2(failure.text().contains("no SHA-256 checksum"), qPrintable(failure.text()));
    QVERIFY(!QFileInfo::exists(apps[0].downloadPath));
    QVERIFY(QDir(apps[0].installPath).isEmpty());

    // The key went out encoded once, and the request asked for the checksum and signed that ask.
    QCOMPARE(server.requests().size(), 1);
    const RecordedRequest request = server.lastRequest();
    QCOMPARE(request.target, QByteArray("/quillon-stations/linux/apps/Label%20Maker/Label%20Maker%201.0.zip"));
    QCOMPARE(request.header("x-amz-checksum-mode"), QByteArray("ENABLED"));
    QCOMPARE(request.header("x-amz-content-sha256"), SigV4Signer::sha256Hex({}));
    QCOMPARE(request.header("host"), server.baseUrl().mid(7).toLatin1());
    QVERIFY2(request.header("authorization")
                 .contains("SignedHeaders=host;x-amz-checksum-mode;x-amz-content-sha256;x-amz-date,"),
             request.header("authorization").constData());
}

void TestProgramStore::deadStoreFailsClearly()
{
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    useStore(QStringLiteral("http://127.0.0.1:%1").arg(closedPort), "AKIAEXAMPLE", "secret");
    const auto outcome = expectFailure<StationException>(store().fetchAppsFromS3("linux/apps"));
    QVERIFY2(outcome.failure, qPrintable(outcome.otherwise));
    const StationException &failure = *outcome.failure;
    QCOMPARE(failure.kind(), StationException::Kind::Transport);
    QVERIFY2(!failure.text().isEmpty(), "a dead store must say why");
    // ... and which store it is: the operator sees this text.
    QVERIFY2(failure.text().startsWith(QStringLiteral("No answer from http://127.0.0.1:%1/").arg(closedPort)),
             qPrintable(failure.text()));
}

void TestProgramStore::deadStoreListsNeitherList()
{
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    useStore(QStringLiteral("http://127.0.0.1:%1").arg(closedPort), "AKIAEXAMPLE", "secret");
    // The second list is still asked for after the first failed, and each failure is told.
    const AwsS3Utils::StoreLists lists = QCoro::waitFor(store().fetchStoreLists());
    QVERIFY(!lists.applications);
    QVERIFY(!lists.utilities);
    QCOMPARE(lists.failures.size(), 2);
    for (const QString &failure : lists.failures)
        QVERIFY2(!failure.isEmpty() && failure != QLatin1String("Unknown error"), qPrintable(failure));
}

// --- Against the site simulator's store -----------------------------------------------------------

void TestProgramStore::simSignedListing()
{
    REQUIRE_SIM();
    const QList<AppInfo> apps = QCoro::waitFor(store().fetchAppsFromS3("linux/apps"));
    QStringList names, keys;
    for (const AppInfo &app : apps) {
        names << app.name;
        keys << app.key;
    }
    QVERIFY2(names.contains("Scanner") && names.contains("PressProxy") && names.contains("ShiftReport"),
             qPrintable(names.join(", ")));
    QCOMPARE(names.removeDuplicates(), 0);
    // The newer release of the scanner is the one offered; the five-part key is not a program.
    QVERIFY2(keys.contains("linux/apps/Scanner/Scanner-1.5.0.zip"), qPrintable(keys.join(", ")));
    QVERIFY(!keys.contains("linux/apps/Scanner/Scanner-1.4.0.zip"));
    QVERIFY(!names.contains("old"));
    for (const AppInfo &app : apps)
        QVERIFY2(app.key.startsWith("linux/apps/"), qPrintable(app.key));

    const QList<AppInfo> utils = QCoro::waitFor(store().fetchAppsFromS3("linux/utils"));
    QCOMPARE(utils.size(), 2);
    QCOMPARE(utils[0].name, QString("AnyDesk"));
    QCOMPARE(utils[1].name, QString("StationAgent"));
}

// The listing's address carries "%2F" for every "/" of the prefix; the log line must show it as sent.
void TestProgramStore::simListingLogKeepsTheEncodedPrefix()
{
    REQUIRE_SIM();
    LogListener log(m_station->paperTrail());
    QCoro::waitFor(store().fetchAppsFromS3("linux/utils"));
    const QRegularExpression line(QStringLiteral(" INFO \\| S3 GET \\S+prefix=linux%2Futils%2F -> 200$"));
    QTRY_VERIFY2(std::any_of(log.lines().cbegin(), log.lines().cend(),
                             [&](const QString &logged) { return line.match(logged).hasMatch(); }),
                 qPrintable(log.lines().join('\n')));
}

void TestProgramStore::simStoreListsForThePlatform()
{
    REQUIRE_SIM();
    // The station poses as Linux: both lists come from the store's linux folders.
    const AwsS3Utils::StoreLists lists = QCoro::waitFor(store().fetchStoreLists());
    QVERIFY2(lists.failures.isEmpty(), qPrintable(lists.failures.join('\n')));
    QVERIFY(lists.applications);
    QVERIFY(lists.utilities);
    QStringList names;
    for (const AppInfo &app : *lists.applications) {
        names << app.name;
        QVERIFY2(app.key.startsWith("linux/apps/"), qPrintable(app.key));
    }
    QVERIFY2(names.contains("Scanner") && names.contains("PressProxy"), qPrintable(names.join(", ")));
    QCOMPARE(lists.utilities->size(), 2);
    for (const AppInfo &utility : *lists.utilities)
        QVERIFY2(utility.key.startsWith("linux/utils/"), qPrintable(utility.key));
}

void TestProgramStore::simRefusesWrongCredentials_data()
{
    QTest::addColumn<bool>("wrongAccessKey");
    QTest::addColumn<QString>("code");

    QTest::addRow("wrong secret") << false << "SignatureDoesNotMatch";
    QTest::addRow("unknown access key") << true << "InvalidAccessKeyId";
}

void TestProgramStore::simRefusesWrongCredentials()
{
    QFETCH(bool, wrongAccessKey);
    QFETCH(QString, code);
    REQUIRE_SIM();
    if (wrongAccessKey)
        useStore(m_simEndpoint, "AKIANOTKNOWNANYWHERE", m_simSecretKey);
    else
        useStore(m_simEndpoint, m_simAccessKey, QString(m_simSecretKey).replace(0, 1, m_simSecretKey[0] == 'x' ? "y" : "x"));

    const auto outcome = expectFailure<StationException>(store().fetchAppsFromS3("linux/apps"));
    QVERIFY2(outcome.failure, qPrintable(outcome.otherwise));
    const StationException &failure = *outcome.failure;
    QCOMPARE(failure.kind(), StationException::Kind::ProgramStore);
    QVERIFY2(failure.text().startsWith("Cannot list the programs in linux/apps/: the program store answered 403 " + code),
             qPrintable(failure.text()));
}

void TestProgramStore::simInstallAndRun_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("version"); // content of the unpacked VERSION file, "" when none
    QTest::addColumn<bool>("runs");
    QTest::addColumn<QString>("notification");

    QTest::addRow("the newest scanner release") << "Scanner" << "1.5.0\n" << true << "";
    QTest::addRow("a program that fails tells the operator")
        << "Calibrator" << "" << false << "calibration target not found";
}

void TestProgramStore::simInstallAndRun()
{
    QFETCH(QString, name);
    QFETCH(QString, version);
    QFETCH(bool, runs);
    QFETCH(QString, notification);
    REQUIRE_SIM();

    auto find = [&name](const QList<AppInfo> &apps) {
        const auto it = std::find_if(apps.cbegin(), apps.cend(), [&](const AppInfo &a) { return a.name == name; });
        return it == apps.cend() ? AppInfo{} : *it;
    };
    const AppInfo before = find(QCoro::waitFor(store().fetchAppsFromS3("linux/apps")));
    QCOMPARE(before.name, name);
    QVERIFY(!before.isInstalled);

    QList<QPair<qint64, qint64>> progress;
    QVERIFY(QCoro::waitFor(store().loadAndInstallProgram(
        before, [&progress](qint64 received, qint64 total) { progress.append({received, total}); })));
    const qint64 size = QFileInfo(before.downloadPath).size();
    QVERIFY(size > 0);
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last(), qMakePair(size, size));
    for (qsizetype i = 1; i < progress.size(); ++i)
        QVERIFY(progress[i].first >= progress[i - 1].first);

    const AppInfo after = find(QCoro::waitFor(store().fetchAppsFromS3("linux/apps")));
    QVERIFY(after.isInstalled);
    QVERIFY(!after.hasUpdate);
    QCOMPARE(after.executablePath, after.installPath + "/" + name + ".exe");
    QVERIFY(QFileInfo(after.executablePath).permissions() & QFile::ExeOwner);
    if (!version.isEmpty())
        QCOMPARE(readText(after.installPath + "/VERSION"), version);

    QStringList shown;
    QCOMPARE(QCoro::waitFor(AwsS3Utils::runProgram(after, {}, false, [&shown](const QString &t) { shown << t; })), runs);
    QCOMPARE(shown, notification.isEmpty() ? QStringList{} : QStringList{after.executablePath + " " + notification});
}

void TestProgramStore::simChecksumMismatchWritesNothing()
{
    REQUIRE_SIM();
    const QList<AppInfo> apps = QCoro::waitFor(store().fetchAppsFromS3("linux/apps"));
    const auto it = std::find_if(apps.cbegin(), apps.cend(), [](const AppInfo &a) { return a.name == "ShiftReport"; });
    QVERIFY(it != apps.cend());

    bool progressSeen = false;
    const auto outcome = expectFailure<StationException>(
        store().loadAndInstallProgram(*it, [&progressSeen](qint64, qint64) { progressSeen = true; }));
    QVERIFY2(outcome.failure, qPrintable(outcome.otherwise));
    const StationException &failure = *outcome.failure;
    QCOMPARE(failure.kind(), StationException::Kind::ProgramStore);
    QVERIFY2(failure.text().contains("nothing was written"), qPrintable(failure.text()));
    QVERIFY(progressSeen);
    QVERIFY(!QFileInfo::exists(it->downloadPath));
    QVERIFY(QDir(it->installPath).isEmpty());
}

void TestProgramStore::simArchiveEscapeIsNotWritten()
{
    REQUIRE_SIM();
    const QList<AppInfo> apps = QCoro::waitFor(store().fetchAppsFromS3("linux/apps"));
    const auto it = std::find_if(apps.cbegin(), apps.cend(), [](const AppInfo &a) { return a.name == "LabelDesigner"; });
    QVERIFY(it != apps.cend());

    LogListener log(m_station->paperTrail());
    QVERIFY(QCoro::waitFor(store().loadAndInstallProgram(*it)));
    QVERIFY(QFileInfo(it->installPath + "/LabelDesigner.exe").isExecutable());
    // Told once the unpacking is over, by the thread the log belongs to.
    QVERIFY2(log.waitForMessage(QString("Not unpacked from %1: ../outside.txt would land outside %2").arg(it->key, it->installPath)),
             qPrintable(log.lines().join('\n')));
    QCOMPARE(readText(it->installPath + "/docs/readme.txt"), QString("Label designer stand-in.\n"));
    QVERIFY(!QFileInfo::exists(home() + "/quillon-stations/outside.txt"));
    // The archive itself stays in the temporary folder.
    QVERIFY(QFileInfo(it->downloadPath).isFile());
}

STATION_TEST_GUILESS_MAIN(TestProgramStore)
#include "tst_program_store.moc"
