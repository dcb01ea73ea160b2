#include "core/messaging/amqp_exception.h"

AmqpException::AmqpException(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

QString AmqpException::message() const
{
    return QString::fromUtf8(what());
}
