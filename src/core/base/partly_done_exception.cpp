/*
 * Joins what an operation achieved with the failure that stopped it, and recovers the record such
 * an exception carries.
 */
#include "core/base/partly_done_exception.h"

#include "core/base/error_text.h"

namespace {

QString textOf(const QString &done, const std::exception_ptr &failure, const RefusingService *pageService)
{
    return done + QStringLiteral(": ") + errorText(failure, pageService);
}

} // namespace

// The base class is initialised before the members, so the text is composed from `failure` before
// m_failure takes it over by move.
PartlyDoneException::PartlyDoneException(const QString &done, std::exception_ptr failure, QVariant record)
    : StationException(textOf(done, failure, nullptr))
    , m_done(done)
    , m_failure(std::move(failure))
    , m_record(std::move(record))
{
}

QString PartlyDoneException::operatorText(const RefusingService *pageService) const
{
    return textOf(m_done, m_failure, pageService);
}

QVariant partlyDoneRecord(const std::exception_ptr &failure)
{
    try {
        // Rethrowing is how the stored type is found out; other exceptions are swallowed and end
        // in the null QVariant below.
        std::rethrow_exception(failure);
    } catch (const PartlyDoneException &partly) {
        return partly.record();
    } catch (...) {
    }
    return {};
}
