#include "core/data/json_parse_error.h"

JsonParseError::JsonParseError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

QString JsonParseError::message() const
{
    return QString::fromUtf8(what());
}
