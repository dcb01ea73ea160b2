#pragma once

#include "core/base/station_exception.h"

#include <QString>

/// A folder or file the station needs could not be created, read or written.
class FileSystemException : public StationException
{
public:
    FileSystemException(const QString &text, const QString &path);

    QString path() const { return m_path; }

private:
    QString m_path;
};
