/*
 * Builds the filters that form fields run their edits through. Each call makes a fresh object
 * under shared ownership, so two fields share a filter only if the caller hands both the same
 * pointer. The texts given to cnpjCpf, custom and fone go on to the filter's constructor, while
 * currency and decimal ignore theirs.
 */
#include "utilvano/masked/input_masked.h"

namespace utilvano {

// The amount filters keep no state, so their initial value changes nothing.
std::shared_ptr<CurrencyInputFormatter> InputMasked::currency(const OptionalText&)
{
    return std::make_shared<CurrencyInputFormatter>();
}

std::shared_ptr<CpfCnpjTextInputFormatter> InputMasked::cnpjCpf(const OptionalText& value)
{
    return std::make_shared<CpfCnpjTextInputFormatter>(value);
}

std::shared_ptr<DecimalInputFormatter> InputMasked::decimal(int fractionDigits, const OptionalText&)
{
    // The number of decimals is const in the filter, so changing it for a field takes a new
    // filter.
    return std::make_shared<DecimalInputFormatter>(fractionDigits);
}

std::shared_ptr<MaskTextInputFormatterDefault> InputMasked::custom(const OptionalText& text)
{
    return std::make_shared<MaskTextInputFormatterDefault>(QStringLiteral("#.##"), text);
}

std::shared_ptr<MaskTextInputFormatterDefault> InputMasked::cnpj()
{
    return std::make_shared<MaskTextInputFormatterDefault>(QStringLiteral("##.###.###/####-##"));
}

std::shared_ptr<MaskTextInputFormatterDefault> InputMasked::fone(const OptionalText& text)
{
    return std::make_shared<MaskTextInputFormatterDefault>(QStringLiteral("(##) #########"), text);
}

std::shared_ptr<MaskTextInputFormatterDefault> InputMasked::cep()
{
    return std::make_shared<MaskTextInputFormatterDefault>(QStringLiteral("#####-###"));
}

std::shared_ptr<AllowCharactersInputFormatter> InputMasked::digitsAndComma()
{
    return std::make_shared<AllowCharactersInputFormatter>(QStringLiteral("0123456789,"));
}

}  // namespace utilvano
