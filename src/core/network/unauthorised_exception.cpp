#include "core/network/unauthorised_exception.h"

UnauthorisedException::UnauthorisedException(const QString &message)
    : CustomException(message, QStringLiteral("Unauthorised: "))
{
}
