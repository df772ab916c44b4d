#pragma once

#include <optional>

namespace utilvano {

// The width classes a screen lays out by: < 576, 576, 768, 992 and 1200 and up; a boundary
// width belongs to the wider class.
enum class ResponsiveSize { extraSmall, small, medium, large, extraLarge };

ResponsiveSize responsiveSizeOf(double maxWidth);

// One content per width class; a class without its own content shows the next narrower one.
template <typename T>
struct Responsive {
    T extraSmall;
    std::optional<T> small = std::nullopt;
    std::optional<T> medium = std::nullopt;
    std::optional<T> large = std::nullopt;
    std::optional<T> extraLarge = std::nullopt;

    const T& build(double maxWidth) const
    {
        const std::optional<T>* wider[] = {&small, &medium, &large, &extraLarge};
        for (int i = static_cast<int>(responsiveSizeOf(maxWidth)); i > 0; --i)
            if (*wider[i - 1]) return **wider[i - 1];
        return extraSmall;
    }
};

}  // namespace utilvano
