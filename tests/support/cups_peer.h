#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

/// The private cupsd that scripts/lib/peer_cups.sh starts for the tests: queue Zebra1 (raw, to a
/// capturing port), queue Refusing1 (rejects every job) and the folder of captured jobs.
namespace CupsPeer {

/// "" when the peer's environment is present, else why the tests cannot use it.
QString unavailableReason();
/// The job files the capturing port has received so far, oldest first; connections that sent
/// nothing are left out.
QStringList capturedJobs();
QByteArray capturedJob(const QString &name);
/// Runs lpadmin against the private server (e.g. {"-p", "Q", "-E", "-v", "socket://…"}); true on success.
bool lpadmin(const QStringList &arguments, QString *output = nullptr);

} // namespace CupsPeer

#define REQUIRE_CUPS()                                                                                            \
    do {                                                                                                          \
        if (const QString why = CupsPeer::unavailableReason(); !why.isEmpty())                                    \
            QFAIL(qPrintable(why));                                                                               \
    } while (false)
