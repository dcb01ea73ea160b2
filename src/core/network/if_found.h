#pragma once

#include "core/network/fetch_data_exception.h"

#include <qcoro/qcorotask.h>

#include <optional>

/// The record a lookup found, or nothing when the service answered that there is none (404); every
/// other failure is thrown.
template<class T> QCoro::Task<std::optional<T>> ifFound(QCoro::Task<T> lookup)
{
    try {
        co_return co_await std::move(lookup);
    } catch (const FetchDataException &failure) {
        if (failure.statusCode() != 404)
            throw;
    }
    co_return std::nullopt;
}
