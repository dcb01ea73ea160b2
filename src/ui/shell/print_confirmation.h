#pragma once

#include "core/printing/print_journal.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

class PrintJobFollower;
class QWidget;

/// How every print job of the station ended, told once for all printing pages on whatever page the
/// window shows by then: "Printed on Zebra1", or why the job stopped or was refused with a
/// "Try again" button on the banner.
class PrintConfirmation : public QObject
{
    Q_OBJECT
public:
    /// Shows its banners in `window`'s overlay; lives as long as `window` (its parent); `follower`
    /// outlives it.
    PrintConfirmation(QWidget &window, PrintJobFollower &follower);

    /// The banner's text for a job's outcome ("" for a job still under way).
    static QString message(const PrintJournalEntry &entry);

private:
    void show(const PrintJournalEntry &entry);
    /// Try again, asked first when pages may come out twice.
    QCoro::Task<> tryAgain(int entryId);

    QWidget &m_window;
    PrintJobFollower &m_follower;
};
