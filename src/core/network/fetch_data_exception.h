#pragma once

#include "network/custom_exception.h"

/// Raised for every other unexpected status.
class FetchDataException : public CustomException
{
public:
    explicit FetchDataException(const QString &message);
};
