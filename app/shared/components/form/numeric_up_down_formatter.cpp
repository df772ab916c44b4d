#include "shared/components/form/numeric_up_down_formatter.h"

#include <stdexcept>

#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/string_extension.h"

using utilvano::TextEditValue;

TextEditValue NumericUpDownFormatter::formatEditUpdate(const TextEditValue& oldValue, const TextEditValue& newValue)
{
    if (newValue.text.isEmpty()) return newValue;
    // A lone sign is where typing a negative number starts.
    if (minimo < 0 && newValue.text == QStringLiteral("-")) return newValue;
    // Only caller-given filters let a "." through; it would be read as grouping, not as a number.
    if (newValue.text.contains(u'.')) return oldValue;

    QString plain = newValue.text;
    plain.remove(u',');
    double n = 0;
    try {
        n = StringExtension::convertToDouble(plain);
    } catch (const std::invalid_argument&) {
        return oldValue;
    }
    const QString shown = DoubleExtension::numberFormat(n, 0);
    const double read = StringExtension::convertToDouble(shown);
    if (read < minimo || read > maximo) return oldValue;
    return TextEditValue::caretAtEnd(shown);
}
