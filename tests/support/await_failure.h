#pragma once

#include <qcoro/qcorotask.h>

#include <exception>

namespace detail_await_failure {
template<class T> QCoro::Task<void> capture(QCoro::Task<T> task, std::exception_ptr &failure)
{
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
}
} // namespace detail_await_failure

/// Runs the task to its end and answers what it failed with (null when it did not). QCoro's own
/// waitFor never returns from a task that throws.
template<class T> std::exception_ptr awaitFailure(QCoro::Task<T> task)
{
    std::exception_ptr failure;
    QCoro::waitFor(detail_await_failure::capture(std::move(task), failure));
    return failure;
}

/// Rethrows what the task failed with, so QVERIFY_THROWS_EXCEPTION can name the kind.
template<class T> void awaitAndRethrow(QCoro::Task<T> task)
{
    if (const std::exception_ptr failure = awaitFailure(std::move(task)))
        std::rethrow_exception(failure);
}
