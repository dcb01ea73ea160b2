/*
 * Keeps the text twice, as QString and as std::string, because what() returns a pointer that must
 * stay valid while the exception lives.
 */
#include "core/base/station_exception.h"

StationException::StationException(const QString &text)
    : StationException(Kind::Station, text)
{
}

StationException::StationException(Kind kind, const QString &text)
    : m_kind(kind)
    , m_text(text)
    , m_what(text.toStdString())
{
}

const char *StationException::what() const noexcept
{
    return m_what.c_str();
}

QString StationException::operatorText() const
{
    return m_text;
}
