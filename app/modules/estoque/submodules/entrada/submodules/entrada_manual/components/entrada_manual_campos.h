#pragma once

#include <functional>

#include <QString>

class NumeroFormField;
class NumericUpDownFormFieldWidget;

// The cost and quantity fields of an item, alike in the item panel and the quick registration:
// required, digits and commas only, greater than 0 and at most 999.999.999.999.
namespace EntradaManualCampos {
inline constexpr double kValorMaximo = 999999999999.0;
// "Preço de custo": "R$" in front, the currency mask, "0,00" at first.
NumeroFormField* precoCusto(const QString& texto, std::function<void(const QString&)> onChanged);
// "Quantidade": up/down between 0 and the maximum, step 1; Enter runs `onSubmitted`.
NumericUpDownFormFieldWidget* quantidade(const QString& texto, std::function<void()> onChanged, std::function<void()> onSubmitted);
// A pt-BR number of a field ("1.234,5"); blank is 0.
double valor(const QString& texto);
}  // namespace EntradaManualCampos
