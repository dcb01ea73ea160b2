/*
 * Keeps the status as a number so callers need not parse text.
 */
#include "core/network/fetch_data_exception.h"

FetchDataException::FetchDataException(const QString &message, int statusCode)
    : CustomException(message, QStringLiteral("Error During Communication: "))
    , m_statusCode(statusCode)
{
}
