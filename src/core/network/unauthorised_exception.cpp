#include "core/network/unauthorised_exception.h"

#include "core/base/refusing_service.h"

UnauthorisedException::UnauthorisedException(const QString &message, const QString &accessText)
    : CustomException(message, QStringLiteral("Unauthorised: "))
    , m_accessText(accessText)
{
}

QString UnauthorisedException::operatorText(const RefusingService *pageService) const
{
    if (!pageService)
        return text();
    // A flow may call several services: the one that refused is named, not the page's own.
    return m_accessText.isEmpty() ? pageService->makeAuthErrorMessage() : m_accessText;
}
