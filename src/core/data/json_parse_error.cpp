/*
 * Passes the finished message on to StationException and adds nothing.
 */
#include "core/data/json_parse_error.h"

JsonParseError::JsonParseError(const QString &message)
    : StationException(message)
{
}

