#include "core/platform/file_system_exception.h"

FileSystemException::FileSystemException(const QString &text, const QString &path)
    : std::runtime_error(text.toStdString())
    , m_path(path)
{
}

QString FileSystemException::text() const
{
    return QString::fromStdString(what());
}
