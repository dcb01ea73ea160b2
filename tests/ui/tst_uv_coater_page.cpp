// The UV coater page against the site simulator: basket 801 (sheets 10003 and 10004, 12 x 18) from a
// scan of 10003, the folder chosen or remembered per substrate size, files already there, files that
// cannot be written and answers that are not PDFs.
#include "await_task.h"
#include "screenshot.h"
#include "site_sim.h"
#include "station_window.h"

#include "core/api/dravo/dravo_api.h"
#include "core/platform/global.h"
#include "core/station/network_clients.h"
#include "core/workflow/uv_coater_flow.h"
#include "ui/shell/app_bar.h"
#include "ui/shell/navigator.h"
#include "ui/uv_coater/uv_coater_page.h"
#include "test_main.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// The search covers all descendants, so it works for a single sheet's button as well as for the
// whole page. An empty list means that no such label exists, which is how the cases check that a
// line is absent.
QStringList texts(QWidget *widget, const QString &objectName)
{
    QStringList lines;
    for (const QLabel *label : widget->findChildren<QLabel *>(objectName))
        lines << label->text();
    return lines;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty bytes, so callers cannot tell it from an empty
    // file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList filesIn(const QString &folder)
{
    // Sorting by name makes the result comparable with a fixed list. Hidden files are included so
    // that a leftover under a dot name would show up as well.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

/// Answers the folder chooser once it is up: chooses `folder`, or cancels when it is empty.
void answerFolderChooser(const QString &folder)
{
    // Call this before the click that opens the chooser. The click does not return until the modal
    // dialog has closed, so only something driven by the event loop, such as this timer, can
    // answer it in the meantime.
    auto *poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, folder] {
        // Until a file dialog is the active modal widget the cast gives null, and the timer simply
        // looks again 20 ms later.
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before the dialog is answered, so that no later tick can act on it. The timer is
        // deleted later because this code still runs inside its own signal.
        poll->stop();
        poll->deleteLater();
        if (folder.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->setDirectory(folder);
        // Nothing typed: the dialog answers the folder it shows.
        if (auto *typed = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            typed->clear();
        // accept() is protected in QFileDialog, so it is invoked by name as a slot through the
        // meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    poll->start();
}

} // namespace

class TestUvCoaterPage : public QObject
{
    Q_OBJECT

private:
    PageSite m_site;
    SiteSim &m_sim = m_site.sim;
    // Holds the settings written during the run; the directory is removed together with the test
    // object.
    QTemporaryDir m_config;

    // The lookup goes by a sheet in the basket, 10003, and not by the basket's own number.
    Basket basket801() { return awaitTask(m_site.clients().dravoApi().fetchBasketByOuterId(QStringLiteral("10003"))); }

    UvCoaterPage *openBasket(StationWindow &station, const Basket &basket)
    {
        return m_site.open<UvCoaterPage>(station, QStringLiteral("uvCoaterPage"), QVariant::fromValue(basket));
    }

    /// Basket 801 with its size's folder remembered as `folder`, once its downloads have ended.
    UvCoaterPage *openWithFolder(StationWindow &station, const QString &folder)
    {
        // Has to be saved before the page opens, because the page takes up the remembered folder
        // on opening and starts downloading without asking.
        Global::saveUvFilesPath(folder, 12.0, 18.0);
        UvCoaterPage *page = openBasket(station, basket801());
        // Null stands for two failures, a page that did not open and downloads that did not end in
        // time, so one QVERIFY in the caller covers both.
        return page && downloadsEnded(page) ? page : nullptr;
    }

    static bool downloadsEnded(UvCoaterPage *page)
    {
        // Events are processed while waiting, so the downloads can make progress; false means that
        // time ran out. With nothing started the count is already 0 and this returns true at once,
        // so it says nothing about whether the files were saved.
        return QTest::qWaitFor([page] { return page->downloadsRunning() == 0; }, PageSite::kServerMs);
    }

    static QPushButton *row(UvCoaterPage *page, int pressSheetId)
    {
        // Finds a sheet by the id shown on its button, not by position. The result is null when no
        // button shows it.
        for (QPushButton *button : page->sheetButtons())
            if (texts(button, QStringLiteral("uvSheetId")) == QStringList{QString::number(pressSheetId)})
                return button;
        return nullptr;
    }

    // Reads the property the page sets on the button, not a painted colour. A property that was
    // never set counts as false.
    static bool isGreen(QPushButton *button) { return button->property("downloaded").toBool(); }

    QStringList uvFileRequests()
    {
        QStringList requests = m_sim.serviceRequests(QStringLiteral("GET"));
        // Opening a basket sends other GET requests too; keeping just the file downloads lets a
        // case compare the exact list.
        requests.erase(std::remove_if(requests.begin(), requests.end(),
                                      [](const QString &line) { return !line.startsWith(QLatin1String("GET /files/uv/")); }),
                       requests.end());
        return requests;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Without a valid directory there is no path to redirect to. The variable has to be set
        // before the first settings object is made, because that is when Qt works out where user
        // settings live.
        QVERIFY(m_config.isValid());
        // The remembered folders must be this test's own, never the operator's.
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        m_site.start();
    }

    void init()
    {
        if (const QString problem = m_site.prepare(); !problem.isEmpty())
            QFAIL(qPrintable(problem));
        // No folder remembered from an earlier case.
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("quillon-station"),
                        QStringLiteral("quillon-station"));
        store.clear();
        // Writes the removal out now, so that settings objects created later in the case do not
        // find the old entries.
        store.sync();
    }

    void scannedSheetShowsItsBasketAndTheChosenFolderFillsUp()
    {
        StationWindow station({QStringLiteral("checkBarcodeOrQrCodePage"), QStringLiteral("uvCoaterPage")});
        QVERIFY(m_site.signIn(station));
        // Starts from the barcode page instead of openBasket(), so the way from a scanned sheet to
        // its basket is covered too: the barcode page gets 10003 and moves on to the coater page
        // by itself.
        station.open(QStringLiteral("checkBarcodeOrQrCodePage"), QStringLiteral("10003"));
        QTRY_COMPARE_WITH_TIMEOUT(station.navigator->currentRoute(), QStringLiteral("uvCoaterPage"), PageSite::kServerMs);
        auto *page = station.page<UvCoaterPage>();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), PageSite::kServerMs);
        QCOMPARE(page->appBar()->title(), QStringLiteral("Basket 801"));
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("uvFolderLabel"))->text(), QStringLiteral("Uv file path: "));
        QCOMPARE(page->sheetButtons().size(), 2);
        QPushButton *sheet10003 = row(page, 10003);
        QPushButton *sheet10004 = row(page, 10004);
        QVERIFY(sheet10003 && sheet10004);
        QCOMPARE(page->sheetButtons().first(), sheet10003);
        // Comparing with a list of one entry also checks that the line appears exactly once on the
        // sheet.
        QCOMPARE(texts(sheet10003, QStringLiteral("uvSubstrate")), QStringList{"Cardstock 14pt (12.0x18.0)"});
        QCOMPARE(texts(sheet10003, QStringLiteral("uvFrontFile")), QStringList{"Uv Front File: waiting for a folder"});
        QCOMPARE(texts(sheet10003, QStringLiteral("uvBackFile")), QStringList{"Uv Back File: waiting for a folder"});
        // 10004 has no UV back file.
        QCOMPARE(texts(sheet10004, QStringLiteral("uvBackFile")), QStringList());
        QVERIFY(!isGreen(sheet10003) && !isGreen(sheet10004));
        // Without a folder there is nowhere to save to, so no file may have been requested yet.
        QVERIFY(uvFileRequests().isEmpty());
        QTest::qWait(500);
        saveScreenshot(&station.window, "uv-coater-no-folder");

        QTemporaryDir folder;
        answerFolderChooser(folder.path());
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("chooseUvFolderButton")), Qt::LeftButton);
        // The click returned after the chooser had closed, so the folder, the banner and the
        // remembered path can be compared without waiting.
        QCOMPARE(page->uvFolder(), folder.path());
        QCOMPARE(station.banner(), QStringLiteral("Chose path to save uv files: ") + folder.path());
        QCOMPARE(Global::getUvFilesPath(12, 18), folder.path());
        QVERIFY(downloadsEnded(page));
        // Two sheets give three files and not four, because 10004 has no back file.
        QCOMPARE(filesIn(folder.path()),
                 (QStringList{"10003_uv_back.pdf", "10003_uv_front.pdf", "10004_uv_front.pdf"}));
        // The names alone would also match if something other than a document had been saved, so
        // the content is checked as well.
        for (const QString &name : filesIn(folder.path()))
            QVERIFY2(UvCoaterFlow::isPdf(readAll(QDir(folder.path()).filePath(name))), qPrintable(name));
        // These pointers were taken before the folder was chosen, so the page has to update its
        // rows in place and not build new ones.
        QVERIFY(isGreen(sheet10003) && isGreen(sheet10004));
        QCOMPARE(texts(sheet10003, QStringLiteral("uvFrontFile")), QStringList{"Uv Front File: downloaded"});
        QCOMPARE(texts(sheet10003, QStringLiteral("uvBackFile")), QStringList{"Uv Back File: downloaded"});
        QCOMPARE(texts(sheet10004, QStringLiteral("uvFrontFile")), QStringList{"Uv Front File: downloaded"});
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("uvFolderLabel"))->text(),
                 QStringLiteral("Uv file path: ") + folder.path());
        QTest::qWait(300);
        saveScreenshot(&station.window, "uv-coater-downloaded");
    }

    void folderChosenForTheSizeBeforeDownloadsAtOnce()
    {
        QTemporaryDir folder;
        Global::saveUvFilesPath(folder.path(), 12.0, 18.0);
        // Another basket of the same substrate size.
        Basket basket = basket801();
        // Sheets and size stay those of basket 801 and just the id differs, so the folder is found
        // only if it is remembered by size and not by basket.
        basket.id = 802;
        StationWindow station({QStringLiteral("uvCoaterPage")});
        UvCoaterPage *page = openBasket(station, basket);
        QVERIFY(page);
        QCOMPARE(page->uvFolder(), folder.path());
        QVERIFY(downloadsEnded(page));
        QCOMPARE(filesIn(folder.path()),
                 (QStringList{"10003_uv_back.pdf", "10003_uv_front.pdf", "10004_uv_front.pdf"}));
        QVERIFY(isGreen(row(page, 10003)) && isGreen(row(page, 10004)));
        QVERIFY(station.opened.isEmpty());
    }

    // A file of the sheet's name counts at once, and is replaced once the server's answer shows it
    // is another file (an older one under the same sheet id).
    void fileAlreadyInTheFolderThatIsNotTheServersIsReplaced()
    {
        QTemporaryDir folder;
        // The name is built the way the page names its downloads, sheet id plus side, which is
        // what makes it count as this sheet's file.
        const QString own = QDir(folder.path()).filePath(QStringLiteral("10003_uv_front.pdf"));
        {
            // The inner block closes the file and so flushes it to disk before the page looks into
            // the folder.
            QFile file(own);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Begins and ends like a PDF, so a check of the format alone would keep it; it takes
            // the server's answer to show that it is a different file.
            file.write("%PDF-1.7 the coater's own copy %%EOF");
        }
        StationWindow station({QStringLiteral("uvCoaterPage")});
        UvCoaterPage *page = openBasket(station, basket801());
        QVERIFY(page);
        // The page has no folder yet, so the copy on disk cannot have been noticed.
        QVERIFY(!isGreen(row(page, 10003)));
        answerFolderChooser(folder.path());
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("chooseUvFolderButton")), Qt::LeftButton);
        // Green at once, before any answer is in.
        QVERIFY(page->downloadsRunning() > 0);
        QVERIFY(isGreen(row(page, 10003)));
        QVERIFY(!isGreen(row(page, 10004)));
        // Sheet 10003 is green with its front file in place even though its back file is still on
        // the way; 10004 has nothing in the folder and is not.
        QCOMPARE(texts(row(page, 10003), QStringLiteral("uvBackFile")), QStringList{"Uv Back File: downloading"});
        QVERIFY(downloadsEnded(page));
        const QByteArray now = readAll(own);
        // The old bytes must be gone and text from the server's file must be there, so an emptied
        // or half-replaced file fails as well. The first 80 bytes are printed on failure.
        QVERIFY2(now != QByteArray("%PDF-1.7 the coater's own copy %%EOF") && now.contains("UV coating"), now.left(80).constData());
        QVERIFY(isGreen(row(page, 10003)));
        QCOMPARE(filesIn(folder.path()),
                 (QStringList{"10003_uv_back.pdf", "10003_uv_front.pdf", "10004_uv_front.pdf"}));
    }

    void cancellingTheChooserChangesNothing()
    {
        StationWindow station({QStringLiteral("uvCoaterPage")});
        UvCoaterPage *page = openBasket(station, basket801());
        QVERIFY(page);
        answerFolderChooser(QString());
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("chooseUvFolderButton")), Qt::LeftButton);
        QCOMPARE(page->uvFolder(), QString());
        QCOMPARE(page->downloadsRunning(), 0);
        QCOMPARE(station.banner(), QString());
        // Nothing may be remembered for the size either, or the next basket of 12 x 18 would start
        // downloading.
        QCOMPARE(Global::getUvFilesPath(12, 18), QString());
        // Allows a download started by mistake 200 ms to reach the simulator before the empty list
        // is checked.
        QTest::qWait(200);
        QCOMPARE(uvFileRequests(), QStringList());
    }

    void fileThatCannotBeWrittenIsReported()
    {
        QTemporaryDir parent;
        // The folder remembered for the size was taken away since.
        const QString gone = parent.filePath(QStringLiteral("uv-12x18"));
        // The parent exists but this folder was never created, so the page gets a remembered path
        // it cannot write to.
        Global::saveUvFilesPath(gone, 12.0, 18.0);
        StationWindow station({QStringLiteral("uvCoaterPage")});
        UvCoaterPage *page = openBasket(station, basket801());
        QVERIFY(page);
        QVERIFY(downloadsEnded(page));
        const QString banner = station.banner();
        // Checks the folder and the "_uv_" part of the name but not which file is meant, so the
        // case does not depend on the order in which the downloads end.
        QVERIFY2(banner.startsWith(QStringLiteral("Cannot write ") + gone + QLatin1Char('/')), qPrintable(banner));
        QVERIFY2(banner.contains(QStringLiteral("_uv_")), qPrintable(banner));
        // The page must neither create the missing folder again nor leave a file beside it.
        QVERIFY(QDir(parent.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        QVERIFY(!isGreen(row(page, 10003)) && !isGreen(row(page, 10004)));
        QCOMPARE(station.navigator->currentRoute(), QStringLiteral("uvCoaterPage"));
    }

    void answerThatIsNotAPdfIsNotSaved()
    {
        // The file server answers 10003's front file cut off.
        m_sim.request("POST", QStringLiteral("/_sim/faults"), {{"path", "/files/uv/10003_uv_front.pdf"}, {"malformed", true}});
        QTemporaryDir folder;
        StationWindow station({QStringLiteral("uvCoaterPage")});
        UvCoaterPage *page = openWithFolder(station, folder.path());
        QVERIFY(page);
        // The fault applies to one path, and the other two files still arrive: one bad answer does
        // not stop the rest.
        QCOMPARE(filesIn(folder.path()), (QStringList{"10003_uv_back.pdf", "10004_uv_front.pdf"}));
        // The back file alone does not make the sheet green.
        QVERIFY(!isGreen(row(page, 10003)));
        QVERIFY(isGreen(row(page, 10004)));
        QCOMPARE(station.banner(), QStringLiteral("Press sheet 10003: ") + m_sim.baseUrl()
                                       + QStringLiteral("/files/uv/10003_uv_front.pdf is not a PDF document; nothing was saved"));
    }

    void failedDownloadIsTriedAgainByATapOnItsSheet_data()
    {
        // A row gives the simulator's fault as JSON text and the part of the sheet's line that
        // tells the operator why the download failed.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::addRow("refused") << "{\"status\":500}" << "(10003_uv_front.pdf answered 500)";
        QTest::addRow("not a PDF") << "{\"malformed\":true}" << "(10003_uv_front.pdf is not a PDF document)";
        QTest::addRow("connection reset") << "{\"reset\":true}" << "";
    }
    void failedDownloadIsTriedAgainByATapOnItsSheet()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        nlohmann::ordered_json body = nlohmann::ordered_json::parse(fault.toStdString());
        // The path is the same in all rows and is added here, so a row describes nothing but the
        // kind of failure.
        body["path"] = "/files/uv/10003_uv_front.pdf";
        // Must be in place before the page opens, since opening with a remembered folder starts
        // the downloads.
        m_sim.request("POST", QStringLiteral("/_sim/faults"), body);
        QTemporaryDir folder;
        StationWindow station({QStringLiteral("uvCoaterPage")});
        UvCoaterPage *page = openWithFolder(station, folder.path());
        QVERIFY(page);
        // value(0) gives an empty string when the label is missing, so the check below fails with
        // a message instead of reading past the end of the list.
        const QString failed = texts(row(page, 10003), QStringLiteral("uvFrontFile")).value(0);
        QVERIFY2(failed.startsWith(QStringLiteral("Uv Front File: failed — tap to try again (")), qPrintable(failed));
        QVERIFY2(failed.contains(reason), qPrintable(failed));
        QCOMPARE(texts(row(page, 10003), QStringLiteral("uvBackFile")), QStringList{"Uv Back File: downloaded"});
        // Saved for one row, because all rows would use the same picture name.
        if (QLatin1String(QTest::currentDataTag()) == QLatin1String("refused"))
            saveScreenshot(&station.window, "uv-coater-failed-file");

        // Lifting the fault lets the retry succeed, and clearing the record leaves just the
        // retry's own requests for the final check.
        m_sim.request("DELETE", QStringLiteral("/_sim/faults"));
        m_sim.clearRequests();
        // A sheet whose files are all there starts nothing; the failed one fetches only its failed file.
        QTest::mouseClick(row(page, 10004), Qt::LeftButton);
        // A download counts as running as soon as the click returns, as the next tap shows, so 0
        // here means that none was started.
        QCOMPARE(page->downloadsRunning(), 0);
        QTest::mouseClick(row(page, 10003), Qt::LeftButton);
        QCOMPARE(texts(row(page, 10003), QStringLiteral("uvFrontFile")), QStringList{"Uv Front File: downloading"});
        QVERIFY(downloadsEnded(page));
        QCOMPARE(texts(row(page, 10003), QStringLiteral("uvFrontFile")), QStringList{"Uv Front File: downloaded"});
        QVERIFY(isGreen(row(page, 10003)));
        // One request in all: the tap on 10004 fetched nothing, and the retry left 10003's back
        // file alone.
        QCOMPARE(uvFileRequests(), QStringList{"GET /files/uv/10003_uv_front.pdf"});
    }

    void sheetThatCannotBeFetchedLeavesTheListEmpty()
    {
        // Only the second sheet fails; 10003 can still be fetched, which makes the empty list
        // below a real check.
        m_sim.request("POST", QStringLiteral("/_sim/faults"), {{"path", "/quillon/lv/api/press-sheets/10004"}, {"status", 500}});
        QTemporaryDir folder;
        // With a folder remembered, downloads would start without a chooser, so the page has every
        // chance to fetch files it should not.
        Global::saveUvFilesPath(folder.path(), 12.0, 18.0);
        StationWindow station({QStringLiteral("uvCoaterPage")});
        UvCoaterPage *page = openBasket(station, basket801());
        QVERIFY(page);
        // The list is all or nothing: 10003 is not shown alone, as that would look like a complete
        // basket.
        QVERIFY(page->sheetButtons().isEmpty());
        QVERIFY2(station.banner().startsWith(QStringLiteral("Error During Communication: Cannot fetch press sheet")),
                 qPrintable(station.banner()));
        QCOMPARE(page->downloadsRunning(), 0);
        // Not even the files of the sheet that could be fetched are saved.
        QVERIFY(filesIn(folder.path()).isEmpty());
    }
};

STATION_TEST_MAIN(TestUvCoaterPage)
#include "tst_uv_coater_page.moc"
