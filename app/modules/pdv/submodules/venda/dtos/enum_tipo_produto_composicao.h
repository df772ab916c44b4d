#pragma once

#include <optional>

// Kind of a composite product line: a plain composition or a mix of flavours.
enum class EnumTipoProdutoComposicao : int { normal = 1, multissabor = 2 };

namespace EnumTipoProdutoComposicaoHelper {
inline std::optional<EnumTipoProdutoComposicao> getByValue(std::optional<int> v)
{
    if (v == 1) return EnumTipoProdutoComposicao::normal;
    if (v == 2) return EnumTipoProdutoComposicao::multissabor;
    return std::nullopt;
}
inline const char* nome(EnumTipoProdutoComposicao t)
{
    return t == EnumTipoProdutoComposicao::normal ? "normal" : "multissabor";
}
}  // namespace EnumTipoProdutoComposicaoHelper
