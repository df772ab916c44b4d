#pragma once

#include <optional>
#include <vector>

#include <QString>

// How interest on a late receivable grows: on the amount (simples) or on itself (composto).
enum class EnumTipoJuros : int { simples = 0, composto = 1 };

namespace TipoJuros {
// The constant with that stored code, or none.
std::optional<EnumTipoJuros> getByValue(std::optional<int> value);
int value(EnumTipoJuros tipo);
// "Simples", "Composto".
QString descricao(EnumTipoJuros tipo);
// In the order the choices are shown.
const std::vector<EnumTipoJuros>& values();
}  // namespace TipoJuros
