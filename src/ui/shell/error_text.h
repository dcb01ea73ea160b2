#pragma once

#include <QString>
#include <exception>

class BaseNetworkApi;

/// What the operator reads about a failed flow: a service failure's own text (for a refused
/// login the API's account explanation), or the text of any other error.
QString errorText(const std::exception_ptr &error, const BaseNetworkApi *api = nullptr);
