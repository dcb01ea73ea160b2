/*
 * Hands the text unchanged to StationException and adds no state.
 */
#include "core/programs/process_exception.h"

ProcessException::ProcessException(const QString &text)
    : StationException(text)
{
}

