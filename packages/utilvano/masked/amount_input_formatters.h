#pragma once

#include "utilvano/masked/text_input_formatter.h"

namespace utilvano {

// Amounts typed from the right: the digits are read as cents (or as 10^fractionDigits parts)
// and shown in the pt-BR form, caret at the end. A proposed text without any digit is refused
// (the field keeps its previous value), and so is one with more than 15 significant digits,
// beyond which a double no longer holds every typed digit.
class CurrencyInputFormatter : public TextInputFormatter {
public:
    TextEditValue formatEditUpdate(const TextEditValue& oldValue, const TextEditValue& newValue) override;
};

class DecimalInputFormatter : public TextInputFormatter {
public:
    explicit DecimalInputFormatter(int fractionDigits = 2) : fractionDigits(fractionDigits) {}
    TextEditValue formatEditUpdate(const TextEditValue& oldValue, const TextEditValue& newValue) override;

    const int fractionDigits;
};

}  // namespace utilvano
