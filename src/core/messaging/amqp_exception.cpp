/*
 * Hands the text unchanged to StationException, with no prefix added.
 */
#include "core/messaging/amqp_exception.h"

AmqpException::AmqpException(const QString &message)
    : StationException(message)
{
}

