#pragma once

#include "core/base/station_exception.h"

#include <QString>


/// A message-bus failure: the broker cannot be reached, refuses the login, closes the
/// connection, or the station's bus settings cannot be used. The text is shown to operators
/// and written to the remote log, so it never carries the broker password.
class AmqpException : public StationException
{
public:
    explicit AmqpException(const QString &message);

};
