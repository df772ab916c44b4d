#include "utilvano/extensions/text_support.h"

#include "utilvano/exceptions/utilvano_exception.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/string_extension.h"

#include <stdexcept>

// Thin faces over the one implementation in the extensions, so the validators, masks, payloads
// and the application can never round or format a value differently.
namespace utilvano::text {

bool isNullOrWhiteSpace(const OptionalText& text)
{
    return !text || ::isNullOrWhiteSpace(*text);
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

QString extractNumbers(const OptionalText& text)
{
    return text ? StringExtension::extractNumbers(*text) : QString();
}

double convertToDouble(const QString& text)
{
    try {
        return StringExtension::convertToDouble(text);
    } catch (const std::invalid_argument&) {
        throw FormatException(QStringLiteral("Formato de número inválido: \"%1\"").arg(text));
    }
}

QString removerAcentos(const OptionalText& text)
{
    return text ? ::removerAcentos(*text) : QString();
}

double toRound(double value, int places)
{
    return DoubleExtension::toRound(value, places);
}

QString formatted(double value)
{
    return DoubleExtension::formatted(value);
}

QString numberFormat(double value, int places)
{
    return DoubleExtension::numberFormat(value, places);
}

}  // namespace utilvano::text
