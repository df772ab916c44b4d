#pragma once

#include <optional>

#include "modules/produto/dtos/enum_tipo_produto_composicao.h"

// The product's kind under the names the sale records use.
namespace EnumTipoProdutoComposicaoHelper {
inline std::optional<EnumTipoProdutoComposicao> getByValue(std::optional<int> v)
{
    return tipoProdutoComposicaoByValue(v ? std::optional<qint64>(*v) : std::nullopt);
}
inline const char* nome(EnumTipoProdutoComposicao t)
{
    return t == EnumTipoProdutoComposicao::normal ? "normal" : "multissabor";
}
}  // namespace EnumTipoProdutoComposicaoHelper
