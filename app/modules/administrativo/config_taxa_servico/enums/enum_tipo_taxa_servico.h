#pragma once

#include <optional>

#include <QString>

// The stored codes are what the tables hold and the centralised base reads: never renumber.
enum class EnumTipoTaxaServico : int { percentual = 1, valor = 2 };

namespace EnumTipoTaxaServicoUtil {
inline std::optional<EnumTipoTaxaServico> getByValue(std::optional<qint64> value)
{
    if (value == 1) return EnumTipoTaxaServico::percentual;
    if (value == 2) return EnumTipoTaxaServico::valor;
    return std::nullopt;
}
inline QString descricao(EnumTipoTaxaServico tipo)
{
    return tipo == EnumTipoTaxaServico::percentual ? QStringLiteral("Percentual") : QStringLiteral("Valor");
}
}  // namespace EnumTipoTaxaServicoUtil
