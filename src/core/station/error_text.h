#pragma once

#include <QString>
#include <exception>

class BaseNetworkApi;

/// What the operator reads about any failure: a station failure's own text (for a refused login
/// the account explanation of `api`, when given), the text of any other exception, and
/// "Unknown error" for anything else.
QString errorText(const std::exception_ptr &error, const BaseNetworkApi *api = nullptr);
