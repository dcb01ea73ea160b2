/*
 * Rethrows a stored exception and takes the text from the first matching handler; StationException
 * derives from std::exception, so its handler must stay first.
 */
#include "core/base/error_text.h"

#include "core/base/station_exception.h"

QString errorText(const std::exception_ptr &error, TextFor reader)
{
    try {
        // The pointer must not be null: rethrowing a null exception_ptr is undefined.
        std::rethrow_exception(error);
    } catch (const StationException &e) {
        return reader == TextFor::Operator ? e.operatorText() : e.text();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}
