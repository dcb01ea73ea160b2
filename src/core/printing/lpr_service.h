#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

class PaperTrailClient;
class Platform;

/// Hands finished label jobs (ZPL, EPL) to the operating system's `lpr` as raw data.
class LprService
{
public:
    /// `platform` and `log` outlive the service.
    LprService(const Platform &platform, PaperTrailClient &log);

    /// Writes the job file and runs `lpr` on it. True when `lpr` ended with exit code 0, false for
    /// any other exit; a job file that cannot be written or an `lpr` that cannot be started is
    /// logged and thrown as PrintJobException.
    QCoro::Task<bool> printData(QString printer, QByteArray data);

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

private:
    /// The path with the separators of the service's platform.
    QString nativePath(const QString &path) const;

    const Platform &m_platform;
    PaperTrailClient &m_log;
};
