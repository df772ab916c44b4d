/*
 * Reformats an amount while it is typed. Separators are dropped from the proposed text, the digits
 * read as one whole number, and that number is scaled down by the decimals and written back in
 * pt-BR form. Both formatters go through formatAmount and differ only in the number of decimals.
 */
#include "utilvano/masked/amount_input_formatters.h"

#include "utilvano/exceptions/utilvano_exception.h"
#include "utilvano/extensions/text_support.h"

#include <cmath>
#include <optional>

namespace utilvano {

namespace {

constexpr int maxSignificantDigits = 15;

std::optional<double> readDigits(const QString& text)
{
    QString digits = text;
    digits.remove(u'.').remove(u',');
    try {
        const double value = text::convertToDouble(digits);
        qsizetype significant = 0;
        bool leading = true;
        for (QChar c : digits) {
            if (!text::isAsciiDigit(c))
                continue;
            // Zeros before the first other digit do not count, so "0,012" has two significant
            // digits.
            leading = leading && c == u'0';
            significant += leading ? 0 : 1;
        }
        if (significant > maxSignificantDigits || !std::isfinite(value))
            return std::nullopt;
        return value;
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

TextEditValue formatAmount(const TextEditValue& oldValue, const TextEditValue& newValue, int fractionDigits)
{
    // An emptied field stays empty, and a caret moved to the start leaves the text alone.
    if (newValue.selectionBase == 0)
        return newValue;
    const std::optional<double> value = readDigits(newValue.text);
    if (!value)
        return oldValue;
    const int places = std::max(fractionDigits, 0);
    // With two places, a 5 typed after "12,34" proposes "12,345", which is read as 12345 and shown
    // as "123,45".
    return TextEditValue::caretAtEnd(text::numberFormat(*value / std::pow(10.0, places), places));
}

}  // namespace

TextEditValue CurrencyInputFormatter::formatEditUpdate(const TextEditValue& oldValue, const TextEditValue& newValue)
{
    return formatAmount(oldValue, newValue, 2);
}

TextEditValue DecimalInputFormatter::formatEditUpdate(const TextEditValue& oldValue, const TextEditValue& newValue)
{
    return formatAmount(oldValue, newValue, fractionDigits);
}

}  // namespace utilvano
