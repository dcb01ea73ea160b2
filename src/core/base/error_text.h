#pragma once

#include <QString>
#include <exception>

/// Who reads a failure's text. The operator at a page is told, for a refused login, who lacks access
/// to what at the service that refused (named where the refusal was raised); a report (the status
/// rows, the log, the scan journal) keeps the service's own answer.
enum class TextFor { Report, Operator };

/// What `reader` reads about any failure: a station failure's own text, the text of any other
/// exception, and "Unknown error" for anything else.
QString errorText(const std::exception_ptr &error, TextFor reader = TextFor::Report);
