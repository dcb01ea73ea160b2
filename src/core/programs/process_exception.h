#pragma once

#include <QString>
#include <stdexcept>

/// A program could not be started (missing, not executable, no rights).
class ProcessException : public std::runtime_error
{
public:
    explicit ProcessException(const QString &text);

    QString text() const;
};
