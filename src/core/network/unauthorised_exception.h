#pragma once

#include "core/network/custom_exception.h"

/// Raised for an HTTP 401 or 403 answer, and for a refused application code.
class UnauthorisedException : public CustomException
{
public:
    /// `accessText` is what the operator is told: which service refused whom; empty when the
    /// refusal did not come from one service's answer.
    explicit UnauthorisedException(const QString &message, const QString &accessText = {});

    QString operatorText(const RefusingService *pageService) const override;

private:
    QString m_accessText;
};
