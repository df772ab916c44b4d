#pragma once

#include <optional>

#include <QString>

#include "shared/dtos/base_dto_fields.h"

// Stored as its value in config_mesas_comandas.tipo_atendimento, which SQL elsewhere reads.
enum class EnumTipoAtendimentoConfig { mesas = 0, comandas = 1 };

namespace EnumTipoAtendimentoConfigUtil {
inline std::optional<EnumTipoAtendimentoConfig> getByValue(std::optional<qint64> value)
{
    if (value == 0) return EnumTipoAtendimentoConfig::mesas;
    if (value == 1) return EnumTipoAtendimentoConfig::comandas;
    return std::nullopt;
}
inline QString descricao(EnumTipoAtendimentoConfig tipo)
{
    return tipo == EnumTipoAtendimentoConfig::mesas ? QStringLiteral("Mesas") : QStringLiteral("Comandas");
}
}  // namespace EnumTipoAtendimentoConfigUtil

// The most one attendance may reach without an administrator's consent, when switched on.
struct LimiteConsumoAtendimentoDto {
    bool limiteConsumoHabilitado = false;
    double valorLimiteConsumo = 0;
    bool operator==(const LimiteConsumoAtendimentoDto&) const = default;
};

// The single tables-and-tabs settings row.
struct ConfigMesasComandasDto {
    BaseDtoFields base;
    bool habilitado = false;
    EnumTipoAtendimentoConfig tipoAtendimento = EnumTipoAtendimentoConfig::mesas;
    bool pedirLocalizacaoComanda = false;
    LimiteConsumoAtendimentoDto limiteConsumo;
    bool operator==(const ConfigMesasComandasDto&) const = default;
};
