/*
 * Passes the message on with the prefix that opens its text.
 */
#include "core/network/bad_request_exception.h"

BadRequestException::BadRequestException(const QString &message)
    : CustomException(message, QStringLiteral("Invalid Request: "))
{
}
