#pragma once

#include <optional>
#include <utility>

namespace GenericExtension {

// Adjusts an object in the expression that builds it.
template <typename T, typename Adjust>
T apply(T object, Adjust&& adjust)
{
    adjust(object);
    return object;
}

}  // namespace GenericExtension

// Natural order with a missing value first: -1, 0 or 1.
template <typename T>
int compareToWithNullable(const std::optional<T>& a, const std::optional<T>& b)
{
    if (!a && !b) return 0;
    if (!a) return -1;
    if (!b) return 1;
    if (*a < *b) return -1;
    if (*b < *a) return 1;
    return 0;
}
