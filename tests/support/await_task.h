#pragma once

#include <QEventLoop>
#include <QString>
#include <QCoroTask>

#include "core/base/station_exception.h"

#include <exception>
#include <optional>

/// Runs `task` to its end in a nested event loop and returns its result, or rethrows its exception.
/// QCoro 0.8's waitFor loses a task's exception and then waits forever; tests that expect a
/// failure use this instead.
template<typename T>
T awaitTask(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    auto run = [&]() -> QCoro::Task<> {
        try {
            result = co_await task;
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto runner = run();
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

/// The same for a task without a result.
inline void awaitTask(QCoro::Task<> task)
{
    auto withResult = [](QCoro::Task<> task) -> QCoro::Task<bool> {
        co_await std::move(task);
        co_return true;
    };
    awaitTask(withResult(std::move(task)));
}

/// What a task that a test expects to end in one kind of failure did: that failure, or why not (it
/// succeeded, or failed otherwise). The case then fails on its own instead of ending the whole run
/// with an exception nobody caught.
template<typename Exception> struct ExpectedFailure {
    std::optional<Exception> failure;
    QString otherwise;
};

template<typename Exception, typename T> ExpectedFailure<Exception> expectFailure(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const Exception &failure) {
        return {failure, {}};
    } catch (const std::exception &other) {
        return {std::nullopt, QStringLiteral("failed with another error: ") + QString::fromUtf8(other.what())};
    }
    return {std::nullopt, QStringLiteral("succeeded, a failure was expected")};
}

/// The kind of station failure `call` throws; nothing when it returns or throws another error.
template<typename F> std::optional<StationException::Kind> failureKind(F &&call)
{
    try {
        call();
    } catch (const StationException &failure) {
        return failure.kind();
    } catch (...) {
    }
    return std::nullopt;
}
