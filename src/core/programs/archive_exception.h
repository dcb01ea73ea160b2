#pragma once

#include "core/base/station_exception.h"

#include <QString>

/// A downloaded program archive could not be read.
class ArchiveException : public StationException
{
public:
    explicit ArchiveException(const QString &text);

};
