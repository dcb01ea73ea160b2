/*
 * Carries the path concerned beside the error text.
 */
#include "core/platform/file_system_exception.h"

FileSystemException::FileSystemException(const QString &text, const QString &path)
    : StationException(text)
    , m_path(path)
{
}

