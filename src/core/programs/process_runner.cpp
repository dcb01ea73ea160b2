#include "core/programs/process_runner.h"

#include "core/base/station_exception.h"

#include <qcoro/qcoroprocess.h>
#include <qcoro/qcorosignal.h>

#include <chrono>
#include <cstdio>

namespace {

QString quoted(const QString &argument)
{
    if (!argument.isEmpty() && !argument.contains(QLatin1Char(' ')) && !argument.contains(QLatin1Char('"')))
        return argument;
    return QLatin1Char('"') + QString(argument).replace(QLatin1Char('"'), QLatin1String("\\\"")) + QLatin1Char('"');
}

void echo(FILE *stream, const QString &text)
{
    if (text.isEmpty())
        return;
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, bytes.size(), stream);
    if (!bytes.endsWith('\n'))
        std::fputc('\n', stream);
    std::fflush(stream);
}

} // namespace

QCoro::Task<ProcessResult> ProcessRunner::run(QString program, QStringList arguments, bool verbose)
{
    if (verbose) {
        QStringList line{quoted(program)};
        for (const QString &argument : arguments)
            line << quoted(argument);
        echo(stdout, QLatin1String("$ ") + line.join(QLatin1Char(' ')));
    }

    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // Nothing is ever typed into these programs; a closed input keeps one that reads it from hanging.
    process.setStandardInputFile(QProcess::nullDevice());
    // Awaiting the state rather than QCoro's start(): that one notices a program that cannot be
    // started only at its 30-second timeout, which would leave the operator waiting for nothing.
    process.start(QIODevice::ReadOnly);
    while (process.state() == QProcess::Starting)
        co_await qCoro(&process, &QProcess::stateChanged);
    if (process.error() == QProcess::FailedToStart) {
        throw StationException(StationException::Kind::Process,
                               QStringLiteral("Cannot start %1: %2")
                                   .arg(program.isEmpty() ? QStringLiteral("a program without a path") : program,
                                        process.errorString()));
    }
    // Programs from the store may run for the whole shift: no time limit.
    if (process.state() != QProcess::NotRunning)
        co_await qCoro(process).waitForFinished(std::chrono::milliseconds(-1));

    ProcessResult result;
    result.exitStatus = process.exitStatus();
    result.exitCode = process.exitCode();
    result.standardOutput = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.standardError = QString::fromLocal8Bit(process.readAllStandardError());
    if (verbose) {
        echo(stdout, result.standardOutput);
        echo(stderr, result.standardError);
    }
    co_return result;
}
