#pragma once

#include <QString>

#include <stdexcept>

/// A message-bus failure: the broker cannot be reached, refuses the login, closes the
/// connection, or the station's bus settings cannot be used. The text is shown to operators
/// and written to the remote log, so it never carries the broker password.
class AmqpException : public std::runtime_error
{
public:
    explicit AmqpException(const QString &message);

    QString message() const;
};
