#pragma once

#include <exception>

/// Whether the server refused because the entity changed meanwhile (HTTP 409).
bool isConflict(const std::exception_ptr &failure);
