#pragma once

#include <QList>
#include <qcoro/qcorotask.h>

#include <exception>
#include <vector>

/// Waits for requests that are already running, in their order, and gives their answers in that
/// order. Every request is awaited, also after one failed, so no answer goes unobserved; then the
/// first failure is thrown.
template<class T> QCoro::Task<QList<T>> allAnswers(std::vector<QCoro::Task<T>> requests)
{
    QList<T> answers;
    answers.reserve(qsizetype(requests.size()));
    std::exception_ptr firstFailure;
    for (auto &request : requests) {
        try {
            answers.append(co_await std::move(request));
        } catch (...) {
            if (!firstFailure)
                firstFailure = std::current_exception();
        }
    }
    if (firstFailure)
        std::rethrow_exception(firstFailure);
    co_return answers;
}
