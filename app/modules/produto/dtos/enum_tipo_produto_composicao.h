#pragma once

#include <optional>

#include <QString>
#include <QtGlobal>

// A plain product or a multi-flavour one; stored as its number.
enum class EnumTipoProdutoComposicao { normal = 1, multissabor = 2 };

inline std::optional<EnumTipoProdutoComposicao> tipoProdutoComposicaoByValue(std::optional<qint64> value)
{
    if (value == 1) return EnumTipoProdutoComposicao::normal;
    if (value == 2) return EnumTipoProdutoComposicao::multissabor;
    return std::nullopt;
}

inline QString descricaoTipoProdutoComposicao(EnumTipoProdutoComposicao tipo)
{
    return tipo == EnumTipoProdutoComposicao::normal ? QStringLiteral("Normal") : QStringLiteral("Multissabor");
}

// Which figure of the price form the user changed last; never stored.
enum class EnumOrigemCalculoPrecoVenda { PrecoCusto, OutrosCustos, Margem, PrecoVenda };
