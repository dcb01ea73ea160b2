/*
 * Passes the text to the base exception and keeps status and code beside it.
 */
#include "core/programs/s3_exception.h"

S3Exception::S3Exception(const QString &text, int status, const QString &code)
    : StationException(text)
    , m_status(status)
    , m_code(code)
{
}

