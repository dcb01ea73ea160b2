#pragma once

#include <QString>
#include <exception>
#include <string>

/// A service answered with a status the operation did not accept; the text is shown to the operator.
class CustomException : public std::exception
{
public:
    CustomException(const QString &message, const QString &prefix);

    QString message() const { return m_message; }
    QString prefix() const { return m_prefix; }
    /// prefix immediately followed by message.
    QString text() const;
    const char *what() const noexcept override;

private:
    QString m_message;
    QString m_prefix;
    std::string m_what;
};
