#pragma once

#include <optional>

// The tax authority's environment of a note, as stored and sent ("tpAmb").
enum class EnumAmbiente { producao = 1, homologacao = 2 };

namespace Ambiente {
inline std::optional<EnumAmbiente> getByValue(long long value)
{
    if (value == 1) return EnumAmbiente::producao;
    if (value == 2) return EnumAmbiente::homologacao;
    return std::nullopt;
}
inline int value(EnumAmbiente a) { return static_cast<int>(a); }
}  // namespace Ambiente
