#pragma once

#include <optional>

// Width classes of the screen, in logical pixels.
enum class WidthClass { extraSmall, small, medium, large, extraLarge };

WidthClass widthClassOf(double width);

// One optional value per width class; a class without a value takes the next smaller one's.
template <typename T>
struct ResponsiveProperty {
    std::optional<T> xs, sm, md, lg, xl;
    std::optional<T> forWidth(double width) const
    {
        const std::optional<T>* order[] = {&xs, &sm, &md, &lg, &xl};
        for (int i = static_cast<int>(widthClassOf(width)); i >= 0; --i)
            if (*order[i]) return *order[i];
        return std::nullopt;
    }
};

namespace LayoutManager {
// A screen counts as large from 992 logical pixels of width.
bool telaGrande(double width);
}
