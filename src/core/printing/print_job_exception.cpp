#include "core/printing/print_job_exception.h"

PrintJobException::PrintJobException(const QString &text)
    : std::runtime_error(text.toStdString())
{
}

QString PrintJobException::text() const
{
    return QString::fromStdString(what());
}
