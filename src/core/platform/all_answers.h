#pragma once

#include <QList>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <vector>

/// What requests that all ran to their end gave, in their order: each one's answer (none where it
/// failed) and failure (null where it answered), and the first failure.
template<class T> struct Settled {
    QList<std::optional<T>> answers;
    QList<std::exception_ptr> failures;
    std::exception_ptr firstFailure;

    /// The answers there are, in order.
    QList<T> succeeded() const
    {
        QList<T> list;
        for (const std::optional<T> &answer : answers) {
            if (answer)
                list.append(*answer);
        }
        return list;
    }
};

/// Waits for requests that are already running, in their order, each to its end also after one
/// failed, so no answer goes unobserved and every success is known.
template<class T> QCoro::Task<Settled<T>> allSettled(std::vector<QCoro::Task<T>> requests)
{
    Settled<T> settled;
    settled.answers.reserve(qsizetype(requests.size()));
    settled.failures.reserve(qsizetype(requests.size()));
    for (auto &request : requests) {
        try {
            settled.answers.append(co_await std::move(request));
            settled.failures.append(nullptr);
        } catch (...) {
            settled.answers.append(std::nullopt);
            settled.failures.append(std::current_exception());
            if (!settled.firstFailure)
                settled.firstFailure = std::current_exception();
        }
    }
    co_return settled;
}

/// The answers of requests that are already running, in their order; every request is awaited,
/// then the first failure is thrown.
template<class T> QCoro::Task<QList<T>> allAnswers(std::vector<QCoro::Task<T>> requests)
{
    const Settled<T> settled = co_await allSettled(std::move(requests));
    if (settled.firstFailure)
        std::rethrow_exception(settled.firstFailure);
    co_return settled.succeeded();
}
