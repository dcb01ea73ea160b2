#include "core/network/custom_exception.h"

CustomException::CustomException(const QString &message, const QString &prefix)
    : StationException(prefix + message)
    , m_message(message)
    , m_prefix(prefix)
{
}

bool isRefusal(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const CustomException &) {
        return true;
    } catch (...) {
    }
    return false;
}
