#include "core/programs/process_exception.h"

ProcessException::ProcessException(const QString &text)
    : std::runtime_error(text.toStdString())
{
}

QString ProcessException::text() const
{
    return QString::fromStdString(what());
}
