#pragma once

#include "core/printing/print_journal.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

class Navigator;
class PrintJobFollower;

/// How every print job of the station ended, told once for all printing pages on whatever page the
/// navigator shows by then: "Printed on Zebra1", or why the job stopped or was refused with a
/// "Try again" button on the banner.
class PrintConfirmation : public QObject
{
    Q_OBJECT
public:
    /// Lives as long as `navigator` (its parent); `follower` outlives it.
    PrintConfirmation(Navigator &navigator, PrintJobFollower &follower);

    /// The banner's text for a job's outcome ("" for a job still under way).
    static QString message(const PrintJournalEntry &entry);

private:
    void show(const PrintJournalEntry &entry);
    /// Try again, asked first when pages may come out twice.
    QCoro::Task<> tryAgain(int entryId);

    Navigator &m_navigator;
    PrintJobFollower &m_follower;
};
