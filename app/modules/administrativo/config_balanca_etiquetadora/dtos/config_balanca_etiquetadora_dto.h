#pragma once

#include <optional>

#include <QString>

#include "shared/dtos/base_dto_fields.h"

// What the label digits of a scale label stand for; the value is the stored one.
enum class EnumModoUtilizacaoBalancaEtiquetadora { Peso = 0, Valor = 1 };
// The label-printing scale's maker; the value is the stored one.
enum class EnumModeloBalancaEtiquetadora { toledo = 0, upx = 1, elgin = 2, filizola = 3, urano = 4 };

namespace ModoUtilizacaoBalancaEtiquetadora {
inline std::optional<EnumModoUtilizacaoBalancaEtiquetadora> getByValue(std::optional<qint64> value)
{
    if (value == 0) return EnumModoUtilizacaoBalancaEtiquetadora::Peso;
    if (value == 1) return EnumModoUtilizacaoBalancaEtiquetadora::Valor;
    return std::nullopt;
}
}  // namespace ModoUtilizacaoBalancaEtiquetadora

namespace ModeloBalancaEtiquetadora {
inline std::optional<EnumModeloBalancaEtiquetadora> getByValue(std::optional<qint64> value)
{
    if (value && *value >= 0 && *value <= 4) return static_cast<EnumModeloBalancaEtiquetadora>(*value);
    return std::nullopt;
}
}  // namespace ModeloBalancaEtiquetadora

// The label-printing scale settings row (config_balanca_etiquetadora). The first two fields lead
// so that the sale screen's short initialisers keep their meaning.
struct ConfigBalancaEtiquetadoraDto {
    bool habilitadoBalancaEtiquetadora = false;
    EnumModoUtilizacaoBalancaEtiquetadora modoUtilizacao = EnumModoUtilizacaoBalancaEtiquetadora::Peso;
    BaseDtoFields base{};
    int casasDecimais = 0;
    EnumModeloBalancaEtiquetadora modeloBalancaEtiquetadora = EnumModeloBalancaEtiquetadora::toledo;
    bool operator==(const ConfigBalancaEtiquetadoraDto&) const = default;
};
