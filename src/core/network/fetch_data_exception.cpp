#include "core/network/fetch_data_exception.h"

FetchDataException::FetchDataException(const QString &message)
    : CustomException(message, QStringLiteral("Error During Communication: "))
{
}
