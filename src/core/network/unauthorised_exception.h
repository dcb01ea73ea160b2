#pragma once

#include "core/network/custom_exception.h"

/// Raised for an HTTP 401 or 403 answer, and for a refused application code.
class UnauthorisedException : public CustomException
{
public:
    explicit UnauthorisedException(const QString &message);
};
