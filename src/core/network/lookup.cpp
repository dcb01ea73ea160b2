/*
 * Sorts a captured exception by rethrowing it and catching it by type, since an exception_ptr
 * cannot be inspected directly. `lookUp` uses `isNotFound` to separate a missing record from a
 * real failure, and `Lookup` uses the other two to describe that failure. The pointer passed to
 * `lookupFailureReason` and `isNotFound` must hold an exception, because rethrowing a null one is
 * undefined.
 */
#include "core/network/lookup.h"

#include "core/base/error_text.h"
#include "core/base/failure_of.h"
#include "core/data/json_parse_error.h"
#include "core/network/bad_request_exception.h"
#include "core/network/conflict_exception.h"
#include "core/network/fetch_data_exception.h"
#include "core/network/transport_failure.h"
#include "core/network/unauthorised_exception.h"

QString lookupFailureReason(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const FetchDataException &refusal) {
        return QStringLiteral("answered ") + QString::number(refusal.statusCode());
    } catch (const BadRequestException &) {
        return QStringLiteral("answered 400");
    } catch (const ConflictException &) {
        return QStringLiteral("answered 409");
    } catch (const UnauthorisedException &) {
        return QStringLiteral("refused the station's access");
    } catch (const TransportFailure &noAnswer) {
        return noAnswer.timedOut() ? QStringLiteral("did not answer in time")
                                   : QStringLiteral("did not answer (") + noAnswer.reason() + QLatin1Char(')');
    } catch (const JsonParseError &) {
        return QStringLiteral("sent an answer the station cannot read");
    } catch (...) {
    }
    // Reached only by types not caught above, whose own text is then used.
    return QStringLiteral("failed: ") + errorText(failure);
}

bool isAuthorisationRefusal(const std::exception_ptr &failure)
{
    return isFailureOf<UnauthorisedException>(failure);
}

bool isNotFound(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const FetchDataException &refusal) {
        // 400 and 409 are thrown as types of their own, so they end in the catch-all and give
        // false.
        return refusal.statusCode() == 404;
    } catch (...) {
    }
    return false;
}
