#pragma once

#include "core/base/failure_of.h"
#include "core/base/station_exception.h"

#include <QString>

#include <exception>

/// A service answered with a status the operation did not accept; the text (prefix immediately
/// followed by message) is shown to the operator.
class CustomException : public StationException
{
public:
    CustomException(const QString &message, const QString &prefix);

    QString message() const { return m_message; }
    QString prefix() const { return m_prefix; }

private:
    QString m_message;
    QString m_prefix;
};

/// The service answered the request with an error status (a CustomException): it refused, and did
/// nothing. Any other failure (no answer in time, a connection lost, an answer cut short) leaves open
/// whether the service did the work.
inline bool isRefusal(const std::exception_ptr &failure)
{
    return isFailureOf<CustomException>(failure);
}
