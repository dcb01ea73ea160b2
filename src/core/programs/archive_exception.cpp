/*
 * Hands the text unchanged to StationException and adds no state.
 */
#include "core/programs/archive_exception.h"

ArchiveException::ArchiveException(const QString &text)
    : StationException(text)
{
}

