/*
 * Rethrows the stored exception to learn its type: a ConflictException gives true, anything else
 * false.
 */
#include "ui/operations/operation_failure.h"

#include "core/network/conflict_exception.h"

bool isConflict(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ConflictException &) {
        return true;
    } catch (...) {
    }
    return false;
}
