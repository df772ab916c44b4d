#pragma once

#include <optional>
#include <type_traits>

#include <QString>

namespace ObjectExtension {

namespace detail {
template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
}  // namespace detail

// True for an absent value, an empty text and an empty list; false for anything else, numbers
// and a text of blanks included.
template <typename T>
bool isNullOrEmpty(const T& value)
{
    if constexpr (detail::IsOptional<T>::value)
        return !value || isNullOrEmpty(*value);
    else if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>)
        return value == nullptr;
    else if constexpr (requires { value.isEmpty(); })
        return value.isEmpty();
    else if constexpr (requires { value.empty(); })
        return value.empty();
    else
        return false;
}

template <typename T>
bool isNotNullOrEmpty(const T& value)
{
    return !isNullOrEmpty(value);
}

}  // namespace ObjectExtension
