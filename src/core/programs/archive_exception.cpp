#include "core/programs/archive_exception.h"

ArchiveException::ArchiveException(const QString &text)
    : std::runtime_error(text.toStdString())
{
}

QString ArchiveException::text() const
{
    return QString::fromStdString(what());
}
