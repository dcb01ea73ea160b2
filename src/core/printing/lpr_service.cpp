#include "core/printing/lpr_service.h"

#include "core/network/paper_trail_client.h"
#include "core/platform/background.h"
#include "core/platform/log_categories.h"
#include "core/platform/platform.h"
#include "core/printing/print_job_follower.h"
#include "core/base/station_exception.h"
#include "core/base/error_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QCoroProcess>

#include <algorithm>
#include <chrono>
#include <exception>

namespace {

// Only the start is bounded; the job itself may take as long as the print system needs.
constexpr std::chrono::seconds kStartTimeout(30);

// The job path travels on the command line, so it takes the separators of the platform we pose
// as, not only of the one we were built for.
QString nativePathOn(const QString &path, bool windows)
{
    return windows ? QString(path).replace(QLatin1Char('/'), QLatin1Char('\\')) : path;
}

void writeJobFile(const QString &path, const QByteArray &data, bool windows)
{
    const auto nativePath = [windows](const QString &p) { return nativePathOn(p, windows); };
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        throw StationException(StationException::Kind::PrintJob,
                               QStringLiteral("Cannot create the folder %1").arg(nativePath(info.absolutePath())));
    QFile file(path);
    const auto writeFailure = [&] {
        return StationException(StationException::Kind::PrintJob, QStringLiteral("Cannot write the print file %1: %2")
                                                                      .arg(nativePath(path), file.errorString()));
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw writeFailure();
    if (file.write(data) != data.size() || !file.flush())
        throw writeFailure();
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw writeFailure();
}

// What lpr said about a job it did not take, without its own name in front.
QString lprProblem(const QString &errors, const QString &output)
{
    QString text = (errors.trimmed().isEmpty() ? output : errors).trimmed();
    if (text.startsWith(QLatin1String("lpr: ")))
        text.remove(0, 5);
    return text.isEmpty() ? QStringLiteral("lpr did not take the job") : text;
}

} // namespace

LprService::LprService(const Platform &platform, PaperTrailClient &log)
    : m_platform(platform)
    , m_log(log)
{
}

QString LprService::nativePath(const QString &path) const
{
    return nativePathOn(path, m_platform.isWindows());
}

QString LprService::fileSafePrinterName(const QString &printer)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    QString safe = printer;
    for (QChar &c : safe) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || forbidden.contains(c))
            c = QLatin1Char('_');
    }
    return safe;
}

QString LprService::jobFilePath(const QString &printer, qint64 microsSinceEpoch) const
{
    // The "_<micros>" tail means the name is never "." or "..", whatever the printer is called.
    return m_platform.tempPath() + QStringLiteral("/lpr/") + fileSafePrinterName(printer)
        + QLatin1Char('_') + QString::number(microsSinceEpoch);
}

QString LprService::lpdServerAddress(const QList<QList<QHostAddress>> &interfaces)
{
    for (const QList<QHostAddress> &addresses : interfaces) {
        for (const QHostAddress &address : addresses) {
            if (address.isLoopback() || address.isLinkLocal())
                continue;
            QHostAddress plain(address);
            plain.setScopeId(QString());
            return plain.toString();
        }
    }
    return QString();
}

QStringList LprService::lprArguments(const QString &printer, const QString &jobFile) const
{
    QStringList arguments;
    if (!printer.isEmpty())
        arguments << QStringLiteral("-P") << printer;
    if (m_platform.isWindows()) {
        // Windows' lpr speaks LPD to the station's own print service.
        arguments << QStringLiteral("-S") << lpdServerAddress(m_platform.interfaceAddresses());
    } else {
        arguments << QStringLiteral("-o") << QStringLiteral("raw");
    }
    arguments << nativePath(jobFile);
    return arguments;
}

QStringList LprService::documentArguments(const QString &printer, const QString &jobFile, const DocumentOptions &options)
{
    QStringList arguments;
    if (!printer.isEmpty())
        arguments << QStringLiteral("-P") << printer;
    // Label and tag sheets are stickers laid out for their paper: at any other scale they miss it.
    arguments << QStringLiteral("-o") << QStringLiteral("media=") + options.media << QStringLiteral("-o")
              << QStringLiteral("print-scaling=none");
    if (options.firstPage > 0) {
        arguments << QStringLiteral("-o")
                  << QStringLiteral("page-ranges=%1-%2")
                         .arg(QString::number(options.firstPage),
                              QString::number(std::max(options.firstPage, options.lastPage)));
    }
    if (options.copies > 1)
        arguments << QStringLiteral("-#") << QString::number(options.copies);
    arguments << jobFile;
    return arguments;
}

int LprService::DocumentOptions::pagesPrinted() const
{
    if (firstPage <= 0)
        return pageCount;
    const int last = lastPage > 0 ? lastPage : pageCount;
    return last >= firstPage ? last - firstPage + 1 : 0;
}

LprService::DocumentOptions LprService::DocumentOptions::after(int pagesOut) const
{
    DocumentOptions rest = *this;
    rest.firstPage = std::max(firstPage, 1) + pagesOut;
    rest.lastPage = firstPage > 0 && lastPage > 0 ? lastPage : pageCount;
    return rest;
}

QCoro::Task<bool> LprService::printData(QString printer, QByteArray data, QString what)
{
    if (what.isEmpty())
        what = QStringLiteral("Label");
    // A label is one piece, one page: sent again, it is sent whole.
    const auto resend = [this, printer, data, what](int) { return printData(printer, data, what); };
    return submit(printer, data, what,
                  [this, printer](const QString &jobFile) { return lprArguments(printer, jobFile); }, 1, 1, resend);
}

QCoro::Task<bool> LprService::printDocument(QString printer, QByteArray pdf, DocumentOptions options, QString what)
{
    if (what.isEmpty())
        what = QStringLiteral("PDF document");
    // Sent again, a document leaves out the pages that came out the first time.
    const auto resend = [this, printer, pdf, options, what](int pagesOut) {
        return printDocument(printer, pdf, pagesOut > 0 ? options.after(pagesOut) : options, what);
    };
    return submit(
        printer, pdf, what,
        [printer, options](const QString &jobFile) { return documentArguments(printer, jobFile, options); },
        options.pagesPrinted(), options.copies, resend);
}

QCoro::Task<bool> LprService::submit(QString printer, QByteArray data, QString what,
                                     std::function<QStringList(const QString &jobFile)> argumentsFor, int pages,
                                     int copies, std::function<QCoro::Task<bool>(int pagesOut)> resend)
{
    PrintJobFollower *follower = m_platform.isWindows() ? nullptr : m_follower;
    const PrintJobFollower::Pages jobPages{pages, copies};
    std::exception_ptr failure;
    try {
        const qint64 micros = std::chrono::duration_cast<std::chrono::microseconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count();
        const QString jobFile = jobFilePath(printer, micros);
        // A document job is megabytes; the disk may be slow.
        const auto write = [jobFile, data, windows = m_platform.isWindows()] { writeJobFile(jobFile, data, windows); };
        co_await runInBackground(write);

        const QStringList arguments = argumentsFor(jobFile);
        const QString program = QStringLiteral("lpr");
        m_log.sendInfoMessageToPaperTrail(program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));

        QProcess process;
        process.setProgram(program);
        // Arguments go to the program as they are: no shell ever sees a printer name or path.
        process.setArguments(arguments);
        process.start(QIODevice::ReadOnly);
        // A program that is not on the search path fails inside start(), before anyone could
        // await the failure; one that fails to exec reports it while starting.
        bool started = process.state() != QProcess::NotRunning;
        if (started && process.state() == QProcess::Starting)
            started = co_await qCoro(process).waitForStarted(kStartTimeout);
        if (!started) {
            const QString text = QStringLiteral("Cannot start lpr: %1").arg(process.errorString());
            m_log.sendWarningMessageToPaperTrail(
                QStringLiteral("Cannot print on printer %1: %2").arg(printer, text));
            throw StationException(StationException::Kind::PrintJob, text);
        }
        // No time limit: a print system that takes its time still gets the job.
        if (process.state() != QProcess::NotRunning)
            co_await qCoro(process).waitForFinished(std::chrono::milliseconds(-1));

        const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
        const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
        qCDebug(lcPrint) << "lpr" << arguments << "exit" << process.exitCode() << "bytes" << data.size()
                         << "stderr" << errors;
        if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) {
            m_log.sendInfoMessageToPaperTrail(
                QStringLiteral("File %1 sent to printer %2: %3").arg(nativePath(jobFile), printer, output));
            // lpr names the job after its file, whose name no other job has.
            if (follower)
                follower->queued(printer, what, QFileInfo(jobFile).fileName(), resend, jobPages);
            co_return true;
        }
        m_log.sendWarningMessageToPaperTrail(
            QStringLiteral("Cannot print on printer %1: %2 %3").arg(printer, output, errors));
        if (follower)
            follower->refused(printer, what, lprProblem(errors, output), resend);
        co_return false;
    } catch (...) {
        failure = std::current_exception();
    }
    m_log.sendInfoMessageToPaperTrail(errorText(failure));
    if (follower)
        follower->refused(printer, what, errorText(failure), resend);
    std::rethrow_exception(failure);
}
