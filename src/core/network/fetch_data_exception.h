#pragma once

#include "core/network/custom_exception.h"

/// Raised for every other unexpected status.
class FetchDataException : public CustomException
{
public:
    FetchDataException(const QString &message, int statusCode);

    /// The status the service answered with (404 when there is no such record).
    int statusCode() const { return m_statusCode; }

private:
    int m_statusCode;
};
