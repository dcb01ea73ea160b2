/*
 * Checks how paths are built per operating system, how a folder tree is searched for a file, and
 * how a UV folder is remembered per substrate size. A _data slot fills a table, and the slot of
 * the same name runs once per row. FakePlatform feeds the helpers a chosen system and environment,
 * so Windows and macOS rules can be tested elsewhere. Remembered folders go to a settings store
 * that initTestCase first points into m_config, and the last slot depends on finding it empty.
 */
#include "core/base/station_exception.h"
#include "core/platform/global.h"
#include "core/platform/helper.h"
#include "core/platform/platform.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

class FakePlatform : public Platform
{
public:
    FakePlatform(Os os, QHash<QString, QString> environment)
        : m_os(os)
        , m_environment(std::move(environment))
    {
    }
    Os os() const override { return m_os; }
    // QHash::value gives a null QString for a name that is not in the hash, which is how a row
    // stands for an unset variable.
    QString environmentVariable(const QString &name) const override { return m_environment.value(name); }

private:
    Os m_os;
    QHash<QString, QString> m_environment;
};

// Creates the file and its missing parent folders, with one byte in it. A failed QVERIFY2 returns
// from this helper alone: the failure is recorded, but the calling test runs on.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write("x");
}

} // namespace

class TestPlatformPaths : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void programsPathPerPlatform_data();
    void programsPathPerPlatform();
    void storeFoldersPerPlatform_data();
    void storeFoldersPerPlatform();

    void findFileEndsWith_data();
    void findFileEndsWith();
    void findFileFollowsLinksAndSurvivesLoops();
    void missingFolderIsCreated();
    void folderThatCannotBeCreatedFails();

    void uvFilesKey_data();
    void uvFilesKey();
    void uvFolderIsRememberedPerSubstrateSize();

private:
    QTemporaryDir m_config;
};

void TestPlatformPaths::initTestCase()
{
    // An invalid temporary folder has no usable path to redirect to. A failure in initTestCase
    // makes Qt Test skip the other slots, so none of them writes settings elsewhere.
    QVERIFY(m_config.isValid());
    // The key-value store must be this test's own, never the operator's.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
}

void TestPlatformPaths::programsPathPerPlatform_data()
{
    QTest::addColumn<int>("os");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("expected");

    const int windows = int(Platform::Os::Windows);
    const int onLinux = int(Platform::Os::Linux);
    QTest::addRow("windows 32-bit program files")
        << windows << "PROGRAMFILES(X86)" << "C:\\Program Files (x86)" << "AnyDesk"
        << "C:\\Program Files (x86)\\quillon-stations\\AnyDesk";
    QTest::addRow("windows value ending with a separator gets no second one")
        << windows << "PROGRAMFILES(X86)" << "D:\\Apps\\" << "AnyDesk" << "D:\\Apps\\quillon-stations\\AnyDesk";
    QTest::addRow("windows variable unset falls back to the usual folder")
        << windows << "" << "" << "AnyDesk" << "C:\\Program Files (x86)\\quillon-stations\\AnyDesk";
    QTest::addRow("windows ignores HOME") << windows << "HOME" << "/home/op" << "AnyDesk"
                                          << "C:\\Program Files (x86)\\quillon-stations\\AnyDesk";
    QTest::addRow("linux home") << onLinux << "HOME" << "/home/op" << "scanner" << "/home/op/quillon-stations/scanner";
    QTest::addRow("linux name kept as it is") << onLinux << "HOME" << "/home/op" << "Press Proxy"
                                              << "/home/op/quillon-stations/Press Proxy";
    QTest::addRow("macOS counts as any other platform")
        << int(Platform::Os::MacOs) << "HOME" << "/Users/op" << "scanner" << "/Users/op/quillon-stations/scanner";
    // The expected path is the real home folder of whoever runs the test, because with HOME unset
    // the fallback cannot come from FakePlatform's empty hash.
    QTest::addRow("linux HOME unset falls back to the user's home folder")
        << onLinux << "" << "" << "scanner" << QDir::homePath() + "/quillon-stations/scanner";
}

void TestPlatformPaths::programsPathPerPlatform()
{
    QFETCH(int, os);
    QFETCH(QString, variable);
    QFETCH(QString, value);
    QFETCH(QString, program);
    QFETCH(QString, expected);

    QHash<QString, QString> environment;
    // With no name nothing is inserted, so the helper meets an unset variable and not one set to
    // an empty text.
    if (!variable.isEmpty())
        environment.insert(variable, value);
    const FakePlatform platform(Platform::Os(os), environment);
    QCOMPARE(Helper::programsPath(platform, program), expected);
}

void TestPlatformPaths::storeFoldersPerPlatform_data()
{
    QTest::addColumn<int>("os");
    QTest::addColumn<QString>("apps");
    QTest::addColumn<QString>("utils");

    QTest::addRow("windows") << int(Platform::Os::Windows) << "windows/apps" << "windows/utils";
    QTest::addRow("linux") << int(Platform::Os::Linux) << "linux/apps" << "linux/utils";
    QTest::addRow("macOS uses the linux folders") << int(Platform::Os::MacOs) << "linux/apps" << "linux/utils";
}

void TestPlatformPaths::storeFoldersPerPlatform()
{
    QFETCH(int, os);
    QFETCH(QString, apps);
    QFETCH(QString, utils);

    const FakePlatform platform(Platform::Os(os), QHash<QString, QString>{});
    QCOMPARE(Global::appsFolderOnS3(platform), apps);
    QCOMPARE(Global::utilsFolderOnS3(platform), utils);
}

void TestPlatformPaths::findFileEndsWith_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("expected"); // relative to the folder, "" for none

    QTest::addRow("executable in a subfolder")
        << QStringList{"readme.txt", "bin/tool.exe"} << QStringList{} << ".exe" << "bin/tool.exe";
    QTest::addRow("ending is case-sensitive") << QStringList{"TOOL.EXE"} << QStringList{} << ".exe" << "";
    // touch creates tool.exe as the parent folder of readme.txt, so the ending matches a folder
    // and no file.
    QTest::addRow("a folder named like a match is not a file")
        << QStringList{"tool.exe/readme.txt"} << QStringList{} << ".exe" << "";
    QTest::addRow("empty folders only") << QStringList{} << QStringList{"a/b", "c"} << ".exe" << "";
    QTest::addRow("settings file deep in the tree")
        << QStringList{"bin/proxy.exe", "config/prod/appsettings.Production.json"} << QStringList{}
        << "appsettings.Production.json" << "config/prod/appsettings.Production.json";
    // The ending spans a folder separator, so comparing it with the bare name tool.exe would find
    // nothing.
    QTest::addRow("ending is matched against the whole path")
        << QStringList{"bin/tool.exe"} << QStringList{} << "bin/tool.exe" << "bin/tool.exe";
    // The .bak name contains the text but does not end in it; the other has extra characters in
    // front, which an ending allows.
    QTest::addRow("a longer name ending the same way matches")
        << QStringList{"not-appsettings.Production.json.bak", "x.appsettings.Production.json"} << QStringList{}
        << "appsettings.Production.json" << "x.appsettings.Production.json";
}

void TestPlatformPaths::findFileEndsWith()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, folders);
    QFETCH(QString, ending);
    QFETCH(QString, expected);

    QTemporaryDir root;
    for (const QString &file : files)
        touch(root.filePath(file));
    for (const QString &folder : folders)
        QVERIFY(QDir(root.path()).mkpath(folder));

    const QString found = Helper::findFileEndsWith(root.path(), ending);
    // An empty expectation stays a null string. Passed through filePath it would become a real
    // path and never equal the result of a search without a match.
    QCOMPARE(found, expected.isEmpty() ? QString() : root.filePath(expected));
    if (ending == ".exe")
        QCOMPARE(Helper::findExecutableFile(root.path()), found);
}

void TestPlatformPaths::findFileFollowsLinksAndSurvivesLoops()
{
    QTemporaryDir root;
    const QString program = root.filePath("program");
    touch(root.filePath("elsewhere/real.exe"));
    QVERIFY(QDir().mkpath(program));
    // A link back to the program folder itself, a dangling link with a matching name, and a link
    // to a folder that holds the program: the walk must end and find the file through the link.
    QVERIFY(QFile::link(program, program + "/loop"));
    QVERIFY(QFile::link(root.filePath("nowhere.exe"), program + "/ghost.exe"));
    // The loop and the dangling link are the only contents so far. An empty result shows that the
    // walk ended and that a link without a target does not count as a file.
    QCOMPARE(Helper::findExecutableFile(program), QString());

    QVERIFY(QFile::link(root.filePath("elsewhere"), program + "/linked"));
    // The result keeps the path as walked, through linked, and is not resolved to
    // elsewhere/real.exe.
    QCOMPARE(Helper::findExecutableFile(program), program + "/linked/real.exe");
}

void TestPlatformPaths::missingFolderIsCreated()
{
    QTemporaryDir root;
    const QString folder = root.filePath("quillon-stations/NotInstalled/deeper");
    // Searching has a side effect: three missing folder levels are created, and the search then
    // finds nothing in them.
    QCOMPARE(Helper::findExecutableFile(folder), QString());
    QVERIFY(QFileInfo(folder).isDir());
}

void TestPlatformPaths::folderThatCannotBeCreatedFails()
{
    QTemporaryDir root;
    // A plain file as the parent blocks the folder for any user, whereas missing permissions would
    // not stop root.
    touch(root.filePath("plain-file"));
    const QString folder = root.filePath("plain-file/program");
    try {
        Helper::findExecutableFile(folder);
        // Reached only when nothing was thrown. A QFAIL is no StationException, so the catch below
        // does not swallow it.
        QFAIL("a folder below a plain file cannot exist");
    } catch (const StationException &failure) {
        QCOMPARE(failure.kind(), StationException::Kind::FileSystem);
        QVERIFY2(failure.text().contains(folder), qPrintable(failure.text()));
    }
}

void TestPlatformPaths::uvFilesKey_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<QString>("key");

    QTest::addRow("whole sizes get .0") << 12.0 << 18.0 << "substrate_12.0x18.0";
    QTest::addRow("order matters") << 18.0 << 12.0 << "substrate_18.0x12.0";
    QTest::addRow("halves") << 12.5 << 19.0 << "substrate_12.5x19.0";
    // 0.1 + 0.2 is not the double nearest to 0.3, and 17 digits are needed to tell them apart.
    // Shortening the text to 0.3 would give two sizes the same key.
    QTest::addRow("a float sum keeps its shortest exact form") << 0.1 + 0.2 << 13.25 << "substrate_0.30000000000000004x13.25";
    QTest::addRow("large") << 120.0 << 1000.0 << "substrate_120.0x1000.0";
}

void TestPlatformPaths::uvFilesKey()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(QString, key);
    QCOMPARE(Global::uvFilesKey(width, height), key);
}

void TestPlatformPaths::uvFolderIsRememberedPerSubstrateSize()
{
    QCOMPARE(Global::getUvFilesPath(12, 18), QString());

    Global::saveUvFilesPath("/srv/uv/12x18", 12.0, 18.0);
    QCOMPARE(Global::getUvFilesPath(12, 18), QString("/srv/uv/12x18"));
    QCOMPARE(Global::getUvFilesPath(18, 12), QString());

    // A second save for the same size replaces the first. The whole numbers 12 and 18 must lead to
    // the same key as 12.0 and 18.0.
    Global::saveUvFilesPath("/srv/uv/other", 12, 18);
    QCOMPARE(Global::getUvFilesPath(12.0, 18.0), QString("/srv/uv/other"));

    // Stored in the platform store under the documented key, so it outlives this run.
    const QString file = m_config.filePath("quillon-station/quillon-station.conf");
    // On Unix QSettings keeps its file as organisation/application.conf under XDG_CONFIG_HOME,
    // hence this path inside m_config. A changed key format would leave folders saved earlier
    // unfound.
    QSettings stored(file, QSettings::IniFormat);
    QCOMPARE(stored.value("substrate_12.0x18.0").toString(), QString("/srv/uv/other"));
}

STATION_TEST_GUILESS_MAIN(TestPlatformPaths)
#include "tst_platform_paths.moc"
