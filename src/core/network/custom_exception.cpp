#include "core/network/custom_exception.h"

CustomException::CustomException(const QString &message, const QString &prefix)
    : m_message(message)
    , m_prefix(prefix)
    , m_what((prefix + message).toStdString())
{
}

QString CustomException::text() const
{
    return m_prefix + m_message;
}

const char *CustomException::what() const noexcept
{
    return m_what.c_str();
}
