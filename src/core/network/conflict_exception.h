#pragma once

#include "core/network/custom_exception.h"

/// Raised for an HTTP 409 answer.
class ConflictException : public CustomException
{
public:
    explicit ConflictException(const QString &message);
};
