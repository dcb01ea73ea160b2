#pragma once

#include "core/base/station_exception.h"

#include <QString>

/// A print job that could not be handed to the system at all (job file not writable, print command
/// not startable). The text is what the operator sees.
class PrintJobException : public StationException
{
public:
    explicit PrintJobException(const QString &text);

};
