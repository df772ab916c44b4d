/*
 * Converts the stored origin of an order to a typed value and gives it two texts: a label to show
 * and a fixed identifier. An integer outside 0 to 3, or none, yields an empty optional.
 */
#pragma once

#include <optional>

#include <QString>

// Where a delivery order (or a failed import) came from, stored as its value.
enum class EnumIntegrador : int { proprio = 0, iFood = 1, catalogoOnline = 2, menuDigital = 3 };

namespace EnumIntegradorHelper {
inline std::optional<EnumIntegrador> getByValue(std::optional<int> v)
{
    if (!v || *v < 0 || *v > 3) return std::nullopt;
    return static_cast<EnumIntegrador>(*v);
}
inline QString descricao(EnumIntegrador i)
{
    switch (i) {
    case EnumIntegrador::proprio: return QStringLiteral("Aplicativo");
    case EnumIntegrador::iFood: return QStringLiteral("iFood");
    case EnumIntegrador::catalogoOnline: return QStringLiteral("Catálogo Online");
    case EnumIntegrador::menuDigital: return QStringLiteral("Menu Digital");
    }
    return {};
}
// The enumerator's qualified name, such as "EnumIntegrador.iFood" for 1, unaccented and distinct
// from the label. Renaming an enumerator does not change these literals.
inline QString nome(EnumIntegrador i)
{
    switch (i) {
    case EnumIntegrador::proprio: return QStringLiteral("EnumIntegrador.proprio");
    case EnumIntegrador::iFood: return QStringLiteral("EnumIntegrador.iFood");
    case EnumIntegrador::catalogoOnline: return QStringLiteral("EnumIntegrador.catalogoOnline");
    case EnumIntegrador::menuDigital: return QStringLiteral("EnumIntegrador.menuDigital");
    }
    return {};
}
}  // namespace EnumIntegradorHelper
