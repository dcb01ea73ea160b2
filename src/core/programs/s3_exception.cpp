#include "core/programs/s3_exception.h"

S3Exception::S3Exception(const QString &text, int status, const QString &code)
    : std::runtime_error(text.toStdString())
    , m_status(status)
    , m_code(code)
{
}

QString S3Exception::text() const
{
    return QString::fromStdString(what());
}
