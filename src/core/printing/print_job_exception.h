#pragma once

#include <QString>
#include <stdexcept>

/// A print job that could not be handed to the system at all (job file not writable, print command
/// not startable). The text is what the operator sees.
class PrintJobException : public std::runtime_error
{
public:
    explicit PrintJobException(const QString &text);

    QString text() const;
};
