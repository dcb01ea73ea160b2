#pragma once

#include <QString>
#include <exception>

class RefusingService;

/// What the operator reads about any failure: a station failure's own text (for a refused login on
/// a page, given the page's `pageService`, the account explanation of the service that refused),
/// the text of any other exception, and "Unknown error" for anything else.
QString errorText(const std::exception_ptr &error, const RefusingService *pageService = nullptr);
