/*
 * Defines the label scale's settings record and the two enums it holds, with helpers that turn an
 * enum into its stored number, its screen text or its name. A number read back goes through
 * getByValue, which answers empty for one it does not know and leaves the decision to the caller.
 * Because the numbers are stored, an enumerator has to keep the one it has.
 */
#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "shared/dtos/base_dto_fields.h"

// What the label digits of a scale label stand for; the value is the stored one.
enum class EnumModoUtilizacaoBalancaEtiquetadora { Peso = 0, Valor = 1 };
// The label-printing scale's maker; the value is the stored one.
enum class EnumModeloBalancaEtiquetadora { toledo = 0, upx = 1, elgin = 2, filizola = 3, urano = 4 };

namespace ModoUtilizacaoBalancaEtiquetadora {
// An empty optional equals neither 0 nor 1, so it ends at nullopt just as an unknown number does:
// 1 gives Valor, 2 gives nothing.
inline std::optional<EnumModoUtilizacaoBalancaEtiquetadora> getByValue(std::optional<qint64> value)
{
    if (value == 0) return EnumModoUtilizacaoBalancaEtiquetadora::Peso;
    if (value == 1) return EnumModoUtilizacaoBalancaEtiquetadora::Valor;
    return std::nullopt;
}
inline int value(EnumModoUtilizacaoBalancaEtiquetadora m) { return static_cast<int>(m); }
inline QString displayText(EnumModoUtilizacaoBalancaEtiquetadora m)
{
    return m == EnumModoUtilizacaoBalancaEtiquetadora::Peso ? QStringLiteral("Peso do produto (KG)")
                                                            : QStringLiteral("Valor do produto (R$)");
}
// "EnumModoUtilizacaoBalancaEtiquetadora.Peso".
inline QString toString(EnumModoUtilizacaoBalancaEtiquetadora m)
{
    return QStringLiteral("EnumModoUtilizacaoBalancaEtiquetadora.") +
           (m == EnumModoUtilizacaoBalancaEtiquetadora::Peso ? QStringLiteral("Peso") : QStringLiteral("Valor"));
}
}  // namespace ModoUtilizacaoBalancaEtiquetadora

namespace ModeloBalancaEtiquetadora {
inline std::optional<EnumModeloBalancaEtiquetadora> getByValue(std::optional<qint64> value)
{
    // The bounds are the first and last enumerators and must be checked before the cast, which
    // would also accept a number with no enumerator: 4 gives urano, 5 gives nullopt. A further
    // model needs the upper bound raised.
    if (value && *value >= 0 && *value <= 4) return static_cast<EnumModeloBalancaEtiquetadora>(*value);
    return std::nullopt;
}
inline int value(EnumModeloBalancaEtiquetadora m) { return static_cast<int>(m); }
// In declaration order.
inline std::vector<EnumModeloBalancaEtiquetadora> values()
{
    using M = EnumModeloBalancaEtiquetadora;
    return {M::toledo, M::upx, M::elgin, M::filizola, M::urano};
}
inline QString displayText(EnumModeloBalancaEtiquetadora m)
{
    switch (m) {
    case EnumModeloBalancaEtiquetadora::toledo: return QStringLiteral("Toledo");
    case EnumModeloBalancaEtiquetadora::upx: return QStringLiteral("UPX");
    case EnumModeloBalancaEtiquetadora::elgin: return QStringLiteral("Elgin");
    case EnumModeloBalancaEtiquetadora::filizola: return QStringLiteral("Filizola");
    case EnumModeloBalancaEtiquetadora::urano: return QStringLiteral("Urano");
    }
    return QString();
}
// "EnumModeloBalancaEtiquetadora.toledo".
inline QString toString(EnumModeloBalancaEtiquetadora m)
{
    // Indexed by the stored number, so the names must follow the numbers from 0 without a gap:
    // filizola is 3 and takes the fourth entry.
    static const char* const nomes[] = {"toledo", "upx", "elgin", "filizola", "urano"};
    return QStringLiteral("EnumModeloBalancaEtiquetadora.") + QLatin1String(nomes[value(m)]);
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
    // Compares member by member, base fields included, so equal settings with different base
    // fields are not equal.
    bool operator==(const ConfigBalancaEtiquetadoraDto&) const = default;
};
