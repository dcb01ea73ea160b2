#pragma once

#include "core/base/station_exception.h"

#include <QString>

/// A program could not be started (missing, not executable, no rights).
class ProcessException : public StationException
{
public:
    explicit ProcessException(const QString &text);

};
