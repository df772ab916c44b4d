/*
 * Translates terminal models and instalment types to and from their stored integers and their
 * Portuguese labels. The integers are derived from the enumerations' positions, so reordering
 * those enumerations would change the meaning of rows already stored. Reading accepts only known
 * numbers and gives an empty result for the rest, leaving callers to decide whether that is an
 * error.
 */
#pragma once

#include <optional>

#include <QString>

#include "posquin/models/enums_pos.h"

// The integers under which the terminal models and instalment types are stored; the table
// keeps these, not the positions of the terminal library's enumerations.
namespace EnumPosValores {

inline int valor(posquin::EnumModeloPOS m)
{
    // The non-integrated model is stored as 99, apart from the positions; the other models are
    // stored under their position.
    return m == posquin::EnumModeloPOS::naoIntegrado ? 99 : static_cast<int>(m);
}
inline std::optional<posquin::EnumModeloPOS> modeloByValue(std::optional<int> v)
{
    if (!v) return std::nullopt;
    if (*v == 99) return posquin::EnumModeloPOS::naoIntegrado;
    // The bounds check comes before the cast, so 8 or -1 gives an empty result rather than an
    // invalid enumerator.
    if (*v >= 0 && *v <= 7) return static_cast<posquin::EnumModeloPOS>(*v);
    return std::nullopt;
}
inline QString descricao(posquin::EnumModeloPOS m)
{
    using M = posquin::EnumModeloPOS;
    switch (m) {
    case M::cielo: return QStringLiteral("Cielo Lio");
    case M::stone: return QStringLiteral("Stone");
    case M::pagSeguro: return QStringLiteral("PagSeguro");
    case M::vero: return QStringLiteral("Vero");
    case M::getnet: return QStringLiteral("Getnet");
    case M::rede: return QStringLiteral("Rede");
    case M::fiserv: return QStringLiteral("Fiserv");
    case M::sipag: return QStringLiteral("Sipag");
    case M::naoIntegrado: return QStringLiteral("Não integrado");
    }
    return {};
}
inline std::optional<posquin::EnumModeloPOS> modeloByDescription(const QString& d)
{
    // The dereference relies on modeloByValue accepting each number listed here, so the two must
    // change together. The label has to match exactly, including case and accents.
    for (int v : {0, 1, 2, 3, 4, 5, 6, 7, 99})
        if (descricao(*modeloByValue(v)) == d) return modeloByValue(v);
    return std::nullopt;
}

// Stored numbers start at 1: position 0 is stored as 1 and position 2 as 3.
inline int valor(posquin::EnumTipoParcelamentoPos t) { return static_cast<int>(t) + 1; }
inline std::optional<posquin::EnumTipoParcelamentoPos> parcelamentoByValue(std::optional<int> v)
{
    // Leaves 0 free to mean no instalment type; 0 and 4 both give an empty result, while 3 gives
    // position 2.
    if (!v || *v < 1 || *v > 3) return std::nullopt;
    return static_cast<posquin::EnumTipoParcelamentoPos>(*v - 1);
}
inline QString descricao(posquin::EnumTipoParcelamentoPos t)
{
    using T = posquin::EnumTipoParcelamentoPos;
    switch (t) {
    case T::aVista: return QStringLiteral("À vista");
    case T::parceladoLojista: return QStringLiteral("Parcelado pelo lojista");
    case T::parceladoEmissor: return QStringLiteral("Parcelado pelo emissor");
    }
    return {};
}

}  // namespace EnumPosValores
