#pragma once

#include <QString>

#include <exception>
#include <string>

/// Base of every failure the station raises itself; `text` is what the operator reads. Each kind
/// is declared next to what throws it; `errorText` turns any failure into operator text.
class StationException : public std::exception
{
public:
    explicit StationException(const QString &text);

    QString text() const { return m_text; }
    const char *what() const noexcept override;

private:
    QString m_text;
    std::string m_what;
};
