#pragma once

#include "core/network/custom_exception.h"

/// Raised for an HTTP 401 or 403 answer, and for a refused application code.
class UnauthorisedException : public CustomException
{
public:
    /// `accessText` is what the operator is told: which service refused whom; empty for the
    /// identity service's verdict on an application code, whose own text ("Cannot authenticate: …") says it.
    explicit UnauthorisedException(const QString &message, const QString &accessText = {});

    /// The access text when there is one: the operator learns who lacks access to what.
    QString operatorText() const override;

private:
    QString m_accessText;
};
