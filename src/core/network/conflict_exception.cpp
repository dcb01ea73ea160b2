/*
 * Passes the message on with the prefix that opens its text.
 */
#include "core/network/conflict_exception.h"

ConflictException::ConflictException(const QString &message)
    : CustomException(message, QStringLiteral("Conflict: "))
{
}
