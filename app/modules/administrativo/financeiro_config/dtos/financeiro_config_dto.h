#pragma once

#include <optional>

#include <QString>

#include "shared/dtos/base_dto_fields.h"

// Interest of a late instalment; stored as its value.
enum class EnumTipoJuros { simples = 0, composto = 1 };

namespace TipoJuros {
inline std::optional<EnumTipoJuros> getByValue(std::optional<qint64> value)
{
    if (value == 0) return EnumTipoJuros::simples;
    if (value == 1) return EnumTipoJuros::composto;
    return std::nullopt;
}
inline int value(EnumTipoJuros tipo) { return static_cast<int>(tipo); }
inline QString descricao(EnumTipoJuros tipo)
{
    return tipo == EnumTipoJuros::simples ? QStringLiteral("Simples") : QStringLiteral("Composto");
}
}  // namespace TipoJuros

// The company's rules for late instalments: rates in percent, grace in days.
struct FinanceiroConfigDto {
    BaseDtoFields base;
    EnumTipoJuros tipoJuros = EnumTipoJuros::simples;
    double jurosPercentual = 0;
    double multaPercentual = 0;
    int carencia = 0;
};
