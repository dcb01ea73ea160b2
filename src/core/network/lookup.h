#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <utility>

/// Why a lookup could not tell whether its record exists, in words that follow the service's name:
/// "answered 503", "did not answer in time", "sent an answer the station cannot read".
QString lookupFailureReason(const std::exception_ptr &failure);
/// Whether the failure is the service refusing the station's login (401 or 403).
bool isAuthorisationRefusal(const std::exception_ptr &failure);
/// Whether the failure is the service's answer that there is no such record (404).
bool isNotFound(const std::exception_ptr &failure);

/// What a lookup that may miss answered: the record, "there is none" (the service said so with a
/// 404), or a failure that leaves it open (another status, no answer, an answer that cannot be
/// read), with the name of the service that failed.
template<class T> class Lookup
{
public:
    enum class Kind { Found, NotFound, Failed };

    static Lookup found(T record) { return Lookup(Kind::Found, std::move(record), {}, {}); }
    static Lookup notFound() { return Lookup(Kind::NotFound, std::nullopt, {}, {}); }
    static Lookup failed(std::exception_ptr failure, QString service)
    {
        return Lookup(Kind::Failed, std::nullopt, std::move(failure), std::move(service));
    }

    Kind kind() const { return m_kind; }
    bool isFound() const { return m_kind == Kind::Found; }
    bool isFailed() const { return m_kind == Kind::Failed; }
    /// The record found; `fallback` otherwise.
    T recordOr(T fallback) const { return m_record ? *m_record : std::move(fallback); }
    const T &record() const { return *m_record; }
    std::exception_ptr failure() const { return m_failure; }
    bool refused() const { return m_failure && isAuthorisationRefusal(m_failure); }
    /// "the order-management server answered 503": which service failed, and how.
    QString failureText() const { return m_service + QLatin1Char(' ') + lookupFailureReason(m_failure); }

private:
    Lookup(Kind kind, std::optional<T> record, std::exception_ptr failure, QString service)
        : m_kind(kind)
        , m_record(std::move(record))
        , m_failure(std::move(failure))
        , m_service(std::move(service))
    {
    }

    Kind m_kind;
    std::optional<T> m_record;
    std::exception_ptr m_failure;
    QString m_service;
};

/// The order-management server as a failed lookup names it to the operator.
inline const QString orderManagementServer = QStringLiteral("the order-management server");

/// Awaits a request of `service` (named as the operator reads it: "the tag service") and sorts
/// its outcome; never throws.
template<class T> QCoro::Task<Lookup<T>> lookUp(QCoro::Task<T> request, QString service)
{
    std::exception_ptr failure;
    try {
        co_return Lookup<T>::found(co_await std::move(request));
    } catch (...) {
        failure = std::current_exception();
    }
    if (isNotFound(failure))
        co_return Lookup<T>::notFound();
    co_return Lookup<T>::failed(failure, service);
}
