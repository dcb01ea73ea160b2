#include "core/base/error_text.h"

#include "core/base/station_exception.h"

QString errorText(const std::exception_ptr &error, const RefusingService *pageService)
{
    try {
        std::rethrow_exception(error);
    } catch (const StationException &e) {
        return e.operatorText(pageService);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}
