#include "core/network/transport_exception.h"

TransportException::TransportException(const QString &text, int networkError)
    : std::runtime_error(text.toStdString())
    , m_networkError(networkError)
{
}

QString TransportException::text() const
{
    return QString::fromStdString(what());
}
