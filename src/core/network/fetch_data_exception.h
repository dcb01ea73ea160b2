#pragma once

#include "core/network/custom_exception.h"

/// Raised for every other unexpected status.
class FetchDataException : public CustomException
{
public:
    explicit FetchDataException(const QString &message);
};
