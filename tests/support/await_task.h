#pragma once

#include <QEventLoop>
#include <QCoroTask>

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
