#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

/// How a program run ended.
struct ProcessResult {
    int exitCode = 0;
    QProcess::ExitStatus exitStatus = QProcess::NormalExit;
    QString standardOutput;
    QString standardError;

    bool succeeded() const { return exitStatus == QProcess::NormalExit && exitCode == 0; }
};

/// Starts a program with arguments (never through a shell) and waits for it without blocking
/// the event loop.
class ProcessRunner
{
public:
    /// Throws a `Process` failure when the program cannot be started. With `verbose`, the command
    /// line ("$ " + program and arguments) and the program's output are echoed to our console.
    static QCoro::Task<ProcessResult> run(QString program, QStringList arguments, bool verbose);
};
