#pragma once

#include <exception>

/// Whether `failure` is an E (or one derived from it).
template<class E> bool isFailureOf(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const E &) {
        return true;
    } catch (...) {
    }
    return false;
}
