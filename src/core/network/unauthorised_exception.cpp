#include "core/network/unauthorised_exception.h"

UnauthorisedException::UnauthorisedException(const QString &message, const QString &accessText)
    : CustomException(message, QStringLiteral("Unauthorised: "))
    , m_accessText(accessText)
{
}

QString UnauthorisedException::operatorText() const
{
    // A flow may call several services: the access text was taken from the one that refused.
    return m_accessText.isEmpty() ? text() : m_accessText;
}
