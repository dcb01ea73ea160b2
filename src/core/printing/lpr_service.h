#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <qcoro/qcorotask.h>

class PaperTrailClient;
class Platform;
class PrintJobFollower;

/// Hands finished label jobs (ZPL, EPL) to the operating system's `lpr` as raw data, and PDF
/// documents to a CUPS queue as they are.
class LprService
{
public:
    /// How a PDF is to come out of a CUPS queue.
    struct DocumentOptions {
        /// The paper by the name CUPS knows it by ("Letter", "A4", "Custom.288x432").
        QString media;
        int copies = 1;
        /// The pages to print, from 1; 0 for every page.
        int firstPage = 0;
        int lastPage = 0;
        /// The document's number of pages; 0 when not known.
        int pageCount = 0;

        /// The pages one copy of the job prints; 0 when not known.
        int pagesPrinted() const;
        /// The same job without its first `pagesOut` pages.
        DocumentOptions after(int pagesOut) const;
    };

    /// `platform` and `log` outlive the service.
    LprService(const Platform &platform, PaperTrailClient &log);

    /// Who follows each job through CUPS once lpr has taken it (or records that it did not); none
    /// follows them by default. On Windows, where lpr speaks LPD, jobs are not followed.
    void setFollower(PrintJobFollower *follower) { m_follower = follower; }

    /// Writes the job file and runs `lpr` on it. True when `lpr` ended with exit code 0, false for
    /// any other exit; a job file that cannot be written or an `lpr` that cannot be started is
    /// logged and thrown as a `PrintJob` failure.
    /// `what` names the job in the print journal ("Shipping label SG30003"); "" says "Label".
    QCoro::Task<bool> printData(QString printer, QByteArray data, QString what = {});
    /// Hands the PDF's own bytes to a CUPS queue (Linux, macOS), to be printed at full size on
    /// `options.media`, never scaled to fit. Results and failures as printData.
    QCoro::Task<bool> printDocument(QString printer, QByteArray pdf, DocumentOptions options, QString what = {});

    /// The printer name as it may stand in a file name: separators and characters no file
    /// system accepts become "_", so the job file always lies directly in the lpr folder.
    static QString fileSafePrinterName(const QString &printer);
    /// Where the job file of `printer` made at `microsSinceEpoch` goes, with "/" separators.
    QString jobFilePath(const QString &printer, qint64 microsSinceEpoch) const;
    /// The station's own LPD address on Windows: the first address of the first interface that has
    /// one once loopback and link-local addresses are left out; "" when none has.
    static QString lpdServerAddress(const QList<QList<QHostAddress>> &interfaces);
    /// The `lpr` argument list for the service's platform.
    QStringList lprArguments(const QString &printer, const QString &jobFile) const;
    /// The `lpr` argument list of a PDF document on a CUPS queue.
    static QStringList documentArguments(const QString &printer, const QString &jobFile, const DocumentOptions &options);

private:
    /// Writes the job file (off the calling thread) and runs `lpr` with the arguments made for it.
    /// `pages` is what one copy of the job prints (a label is one; 0 when not known); `resend` sends
    /// the job again without the pages that came out (for Try again).
    QCoro::Task<bool> submit(QString printer, QByteArray data, QString what,
                             std::function<QStringList(const QString &jobFile)> arguments, int pages, int copies,
                             std::function<QCoro::Task<bool>(int pagesOut)> resend);

    /// The path with the separators of the service's platform.
    QString nativePath(const QString &path) const;

    const Platform &m_platform;
    PaperTrailClient &m_log;
    PrintJobFollower *m_follower = nullptr;
};
