/*
 * Ties tests to a private print server through environment variables: it lists the ones that are
 * missing, reads captured jobs from the folder one of them names, and runs lpadmin as a child
 * process that inherits them. Nothing is cached, so a call sees the environment and folder as they
 * are at that moment. unavailableReason belongs first, since the other functions don't check the
 * variables themselves.
 */
#include "cups_peer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace CupsPeer {

QString unavailableReason()
{
    QStringList missing;
    for (const char *name : {"CUPS_SERVER", "QUILLON_TEST_CUPS_QUEUE", "QUILLON_TEST_CUPS_REJECTING_QUEUE",
                             "QUILLON_TEST_CUPS_CAPTURE_DIR"}) {
        if (qEnvironmentVariableIsEmpty(name))
            missing << QString::fromLatin1(name);
    }
    if (missing.isEmpty())
        return {};
    return QStringLiteral("CUPS peer missing (private cupsd with the capturing queue Zebra1, started by "
                          "scripts/lib/peer_cups.sh): ")
        + missing.join(QStringLiteral(", ")) + QStringLiteral(" not set");
}

QStringList capturedJobs()
{
    QStringList jobs;
    const QDir captures(qEnvironmentVariable("QUILLON_TEST_CUPS_CAPTURE_DIR"));
    for (const QFileInfo &file : captures.entryInfoList({QStringLiteral("job-*.bin")}, QDir::Files, QDir::Name)) {
        // A connection that sent nothing is a probe of the port (a free-port search), not a job.
        if (file.size() > 0)
            jobs << file.fileName();
    }
    return jobs;
}

QByteArray capturedJob(const QString &name)
{
    QFile file(QDir(qEnvironmentVariable("QUILLON_TEST_CUPS_CAPTURE_DIR")).filePath(name));
    // An unreadable file gives the same empty array as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool lpadmin(const QStringList &arguments, QString *output)
{
    QProcess process;
    // Merging the channels puts lpadmin's error text into `output` too.
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString program = QFile::exists(QStringLiteral("/usr/sbin/lpadmin")) ? QStringLiteral("/usr/sbin/lpadmin")
                                                                               : QStringLiteral("lpadmin");
    process.start(program, arguments);
    // Also false when the program could not be started.
    const bool finished = process.waitForFinished(30000);
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace CupsPeer
