#pragma once

#include <memory>
#include <optional>

#include <QString>
#include <QtGlobal>

#include "modules/produto/dtos/enum_tipo_produto_composicao.h"
#include "shared/dtos/base_dto_fields.h"
#include "shared/dtos/shared_ref.h"

struct ProdutoDto;

// How a multi-flavour line is priced; stored as its number.
enum class EnumFormaCalculoMultissabor { proporcional = 1, maiorPreco = 2 };

inline std::optional<EnumFormaCalculoMultissabor> formaCalculoMultissaborByValue(std::optional<qint64> value)
{
    if (value == 1) return EnumFormaCalculoMultissabor::proporcional;
    if (value == 2) return EnumFormaCalculoMultissabor::maiorPreco;
    return std::nullopt;
}

inline QString descricaoFormaCalculoMultissabor(EnumFormaCalculoMultissabor forma)
{
    return forma == EnumFormaCalculoMultissabor::proporcional ? QStringLiteral("Proporcional")
                                                              : QStringLiteral("Maior preço");
}

// A flavour of a multi-flavour product.
struct ProdComposicaoItemDto {
    BaseDtoFields base;
    std::optional<QString> idProdutoComposto;
    std::shared_ptr<ProdutoDto> produtoItem;  // only its id when read from the link row alone
    std::optional<double> qtd;
    std::optional<QString> idToppingPizzaIFood;
};

// The composition of a product: its flavour links.
struct ProdComposicaoDto {
    std::optional<QString> idProduto;
    SharedList<ProdComposicaoItemDto> produtosComposicao;
    EnumTipoProdutoComposicao tipoProdutoComposicao = EnumTipoProdutoComposicao::multissabor;
};

// The multi-flavour settings of a product.
struct ProdMultissaborDto : ProdComposicaoDto {
    std::optional<int> limiteSabores;  // none or 0: no limit
    EnumFormaCalculoMultissabor formaCalculoMultissabor = EnumFormaCalculoMultissabor::proporcional;
};
