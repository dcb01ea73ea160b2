#pragma once

#include <QString>
#include <stdexcept>

/// A downloaded program archive could not be read.
class ArchiveException : public std::runtime_error
{
public:
    explicit ArchiveException(const QString &text);

    QString text() const;
};
