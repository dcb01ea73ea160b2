#include "core/station/error_text.h"

#include "core/network/base_network_api.h"
#include "core/network/unauthorised_exception.h"
#include "core/station/station_exception.h"

QString errorText(const std::exception_ptr &error, const BaseNetworkApi *api)
{
    try {
        std::rethrow_exception(error);
    } catch (const UnauthorisedException &e) {
        if (!api)
            return e.text();
        // A flow may call several services: the one that refused is named, not the page's own.
        return e.accessText().isEmpty() ? api->makeAuthErrorMessage() : e.accessText();
    } catch (const StationException &e) {
        return e.text();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}
