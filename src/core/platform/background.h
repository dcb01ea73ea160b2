#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace background_detail {

// Awaits a future; when `guard` is given and is destroyed before the future finishes, the awaiting
// coroutine is never resumed: it is abandoned with whatever awaits it, as a request is whose network
// access is gone.
template<typename T>
class GuardedFuture
{
public:
    GuardedFuture(QFuture<T> future, const QObject *guard)
        : m_future(std::move(future))
        , m_guard(const_cast<QObject *>(guard))
        , m_guarded(guard != nullptr)
    {
    }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting)
    {
        if (m_guarded && !m_guard)
            return;
        // Owned by the guard: gone with it, and with it the connection that would resume.
        auto *watcher = new QFutureWatcher<T>(m_guard.data());
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, awaiting] {
            watcher->deleteLater();
            awaiting.resume();
        });
        watcher->setFuture(m_future);
    }
    T await_resume() { return m_future.takeResult(); }

private:
    QFuture<T> m_future;
    QPointer<QObject> m_guard;
    bool m_guarded;
};

} // namespace background_detail

/// Runs `work` on Qt's thread pool and resumes the awaiting coroutine on its own thread with what
/// `work` returned, or with the very exception it threw (QtConcurrent on its own would turn any
/// exception not derived from QException into a QUnhandledException, losing its kind and text).
/// `work` holds copies of what it reads and touches no object of the caller's thread: what is to
/// be logged or signalled comes back in its result. With a `guard`, the caller is not resumed at all
/// when the guard is destroyed meanwhile (the station closed): what it would touch next is gone.
template<typename Work>
QCoro::Task<std::invoke_result_t<Work &>> runInBackground(Work work, const QObject *guard = nullptr)
{
    using Result = std::invoke_result_t<Work &>;
    if constexpr (std::is_void_v<Result>) {
        // Named, not a temporary inside the co_await: GCC 12 mishandles temporaries there.
        background_detail::GuardedFuture<std::exception_ptr> running(
            QtConcurrent::run([work = std::move(work)]() mutable {
                try {
                    work();
                } catch (...) {
                    return std::current_exception();
                }
                return std::exception_ptr();
            }),
            guard);
        const std::exception_ptr failure = co_await running;
        if (failure)
            std::rethrow_exception(failure);
    } else {
        struct Outcome {
            std::optional<Result> value;
            std::exception_ptr failure;
        };
        background_detail::GuardedFuture<Outcome> running(QtConcurrent::run([work = std::move(work)]() mutable {
                                                              Outcome outcome;
                                                              try {
                                                                  outcome.value.emplace(work());
                                                              } catch (...) {
                                                                  outcome.failure = std::current_exception();
                                                              }
                                                              return outcome;
                                                          }),
                                                          guard);
        Outcome outcome = co_await running;
        if (outcome.failure)
            std::rethrow_exception(outcome.failure);
        co_return std::move(*outcome.value);
    }
}
