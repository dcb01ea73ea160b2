/*
 * Passes the operator's text unchanged to the StationException base.
 */
#include "core/printing/print_job_exception.h"

PrintJobException::PrintJobException(const QString &text)
    : StationException(text)
{
}

