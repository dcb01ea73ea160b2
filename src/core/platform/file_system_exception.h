#pragma once

#include <QString>
#include <stdexcept>

/// A folder or file the station needs could not be created, read or written.
class FileSystemException : public std::runtime_error
{
public:
    FileSystemException(const QString &text, const QString &path);

    QString text() const;
    QString path() const { return m_path; }

private:
    QString m_path;
};
