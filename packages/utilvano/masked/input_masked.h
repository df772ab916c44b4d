#pragma once

#include "utilvano/masked/amount_input_formatters.h"
#include "utilvano/masked/mask_text_input_formatter_default.h"

#include <memory>
#include <optional>

namespace utilvano {

// The edit filters of the form fields; each call gives a new filter for one field.
class InputMasked {
public:
    using OptionalText = std::optional<QString>;

    static std::shared_ptr<CurrencyInputFormatter> currency(const OptionalText& value = std::nullopt);
    static std::shared_ptr<CpfCnpjTextInputFormatter> cnpjCpf(const OptionalText& value = std::nullopt);
    static std::shared_ptr<DecimalInputFormatter> decimal(int fractionDigits = 2, const OptionalText& value = std::nullopt);
    static std::shared_ptr<MaskTextInputFormatterDefault> custom(const OptionalText& text);
    static std::shared_ptr<MaskTextInputFormatterDefault> cnpj();
    static std::shared_ptr<MaskTextInputFormatterDefault> fone(const OptionalText& text);
    static std::shared_ptr<MaskTextInputFormatterDefault> cep();

    // The allow-filter that goes in front of the amount filters: digits and ",".
    static std::shared_ptr<AllowCharactersInputFormatter> digitsAndComma();
};

}  // namespace utilvano
