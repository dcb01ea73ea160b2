#include "core/network/unauthorised_exception.h"

UnauthorisedException::UnauthorisedException(const QString &message, const QString &accessText)
    : CustomException(message, QStringLiteral("Unauthorised: "))
    , m_accessText(accessText)
{
}
