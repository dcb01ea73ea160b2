#pragma once

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

/// Runs `work` on Qt's thread pool and resumes the awaiting coroutine on its own thread with what
/// `work` returned, or with the very exception it threw (QtConcurrent on its own would turn any
/// exception not derived from QException into a QUnhandledException, losing its kind and text).
/// `work` holds copies of what it reads and touches no object of the caller's thread: what is to
/// be logged or signalled comes back in its result.
template<typename Work>
QCoro::Task<std::invoke_result_t<Work &>> runInBackground(Work work)
{
    using Result = std::invoke_result_t<Work &>;
    if constexpr (std::is_void_v<Result>) {
        // Named, not a temporary inside the co_await: GCC 12 mishandles temporaries there.
        QFuture<std::exception_ptr> running = QtConcurrent::run([work = std::move(work)]() mutable {
            try {
                work();
            } catch (...) {
                return std::current_exception();
            }
            return std::exception_ptr();
        });
        const std::exception_ptr failure = co_await running;
        if (failure)
            std::rethrow_exception(failure);
    } else {
        struct Outcome {
            std::optional<Result> value;
            std::exception_ptr failure;
        };
        QFuture<Outcome> running = QtConcurrent::run([work = std::move(work)]() mutable {
            Outcome outcome;
            try {
                outcome.value.emplace(work());
            } catch (...) {
                outcome.failure = std::current_exception();
            }
            return outcome;
        });
        Outcome outcome = co_await running;
        if (outcome.failure)
            std::rethrow_exception(outcome.failure);
        co_return std::move(*outcome.value);
    }
}
