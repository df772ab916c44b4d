#pragma once

#include <optional>
#include <vector>

#include <QString>

// Paper width in millimetres, stored by its number.
enum class EnumTamanhoBobinaImpressora { bobina58MM = 58, bobina80MM = 80 };

// The cash drawer model; `comandoAbertura` is its default opening command, decimal byte values
// separated by commas.
enum class EnumGavetaDinheiroImpressora { personalizado = 0, bematech = 1, daruma = 2, epson = 3, elgin = 4 };

namespace TamanhoBobinaImpressora {
std::optional<EnumTamanhoBobinaImpressora> getByValue(std::optional<qint64> value);
QString descricao(EnumTamanhoBobinaImpressora t);
QString toString(EnumTamanhoBobinaImpressora t);
const std::vector<EnumTamanhoBobinaImpressora>& values();
}  // namespace TamanhoBobinaImpressora

namespace GavetaDinheiroImpressora {
std::optional<EnumGavetaDinheiroImpressora> getByValue(std::optional<qint64> value);
QString descricao(EnumGavetaDinheiroImpressora g);
QString comandoAbertura(EnumGavetaDinheiroImpressora g);
QString toString(EnumGavetaDinheiroImpressora g);
// In declaration order: Personalizado, Bematech, Daruma, EPSON, Elgin.
const std::vector<EnumGavetaDinheiroImpressora>& values();
}  // namespace GavetaDinheiroImpressora
