#include "core/network/transport_exception.h"

TransportException::TransportException(const QString &text, int networkError)
    : StationException(text)
    , m_networkError(networkError)
{
}

