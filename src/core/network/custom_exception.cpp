/*
 * Gives the base class the joined text and keeps both parts.
 */
#include "core/network/custom_exception.h"

CustomException::CustomException(const QString &message, const QString &prefix)
    : StationException(prefix + message)
    , m_message(message)
    , m_prefix(prefix)
{
}
