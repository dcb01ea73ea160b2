#pragma once

#include "core/network/custom_exception.h"

/// Raised for an HTTP 400 answer.
class BadRequestException : public CustomException
{
public:
    explicit BadRequestException(const QString &message);
};
