/*
 * Decides whether the text of a form field is wrong and supplies the message to show for it. The
 * CPF and CNPJ rules reduce the text to its digits and recompute both check digits; the numeric
 * rules go through the pt-BR conversion, whose exception means that the text is no number. Empty
 * text passes the document rules and blank text passes the bounds, so a field that must be filled
 * needs the required rule as well.
 */
#include "utilvano/validators/validator.h"

#include "utilvano/exceptions/utilvano_exception.h"
#include "utilvano/extensions/text_support.h"

namespace utilvano {

namespace {

// Gives a value from 0 to 9 only for the characters '0' to '9'; `position` must lie inside the
// string.
int digitAt(const QString& digits, qsizetype position)
{
    return digits.at(position).unicode() - u'0';
}

// Sum of the digits from `last` down to 0 with the weights 2, 3, 4, ...; a CNPJ wraps back to 2
// after 9.
int weightedSum(const QString& digits, qsizetype last, bool wrapAfterNine)
{
    int sum = 0;
    int weight = 2;
    for (qsizetype position = last; position >= 0; --position) {
        sum += digitAt(digits, position) * weight;
        weight = wrapAfterNine && weight == 9 ? 2 : weight + 1;
    }
    return sum;
}

int cpfCheckDigit(const QString& digits, qsizetype last)
{
    // For 111444777 the weights run from 10 down to 2 and the sum is 162; 1620 % 11 = 3 is the
    // first check digit. A remainder of 10 is no single digit and counts as 0.
    const int r = weightedSum(digits, last, false) * 10 % 11;
    return r == 10 ? 0 : r;
}

int cnpjCheckDigit(const QString& digits, qsizetype last)
{
    // For 112223330001 the sum is 102; 102 % 11 = 3, so the digit is 11 - 3 = 8. Remainders 0 and
    // 1 would give 11 and 10, hence the 0.
    const int r = weightedSum(digits, last, true) % 11;
    return r < 2 ? 0 : 11 - r;
}

// A CPF has exactly 11 digits; more digits are refused rather than checked at shifted places.
bool cpfDigitsHaveError(const QString& digits)
{
    if (digits.size() != 11)
        return true;
    // A repeated digit satisfies the arithmetic (11111111111 yields 1 and 1), so it has to be
    // refused here.
    if (digits.count(digits.front()) == digits.size())
        return true;
    return cpfCheckDigit(digits, 8) != digitAt(digits, 9) || cpfCheckDigit(digits, 9) != digitAt(digits, 10);
}

bool cnpjDigitsHaveError(const QString& digits)
{
    // Fourteen zeros would pass the sums too. The length test must come before the digits at 12
    // and 13 are read.
    if (digits.isEmpty() || digits.count(u'0') == digits.size() || digits.size() != 14)
        return true;
    return cnpjCheckDigit(digits, 11) != digitAt(digits, 12) || cnpjCheckDigit(digits, 12) != digitAt(digits, 13);
}

bool isNullOrEmpty(const OptionalText& text)
{
    return !text || text->isEmpty();
}

}  // namespace

bool RequiredValidator::hasError(const OptionalText& text) const
{
    return text::isNullOrWhiteSpace(text);
}

QString RequiredValidator::getMessage() const
{
    return QStringLiteral("Campo obrigatório");
}

bool EmailValidator::hasError(const OptionalText& text) const
{
    return !validate(text);
}

QString EmailValidator::getMessage() const
{
    return QStringLiteral("E-mail inválido");
}

bool CpfValidator::hasError(const OptionalText& text) const
{
    if (isNullOrEmpty(text))
        return false;
    return cpfDigitsHaveError(text::extractNumbers(text));
}

QString CpfValidator::getMessage() const
{
    return QStringLiteral("CPF inválido");
}

bool CnpjValidator::hasError(const OptionalText& text) const
{
    if (isNullOrEmpty(text))
        return false;
    return cnpjDigitsHaveError(text::extractNumbers(text));
}

QString CnpjValidator::getMessage() const
{
    return QStringLiteral("CNPJ inválido");
}

bool CnpjCpfValidator::hasError(const OptionalText& text) const
{
    const QString digits = text::extractNumbers(text);
    if (digits.isEmpty())
        return false;
    return digits.size() <= 11 ? cpfDigitsHaveError(digits) : cnpjDigitsHaveError(digits);
}

QString CnpjCpfValidator::getMessage() const
{
    return QStringLiteral("CPF/CNPJ inválido");
}

bool DoubleValidator::hasError(const OptionalText& text) const
{
    // Null passes, while an empty text goes on to the conversion.
    if (!text)
        return false;
    try {
        text::convertToDouble(*text);
        return false;
    } catch (const FormatException&) {
        return true;
    }
}

QString DoubleValidator::getMessage() const
{
    return QStringLiteral("Formato inválido");
}

// No NaN reaches a bound: the pt-BR reading refuses it.
bool GreaterThanValidator::hasError(const OptionalText& text) const
{
    if (text::isNullOrWhiteSpace(text))
        return false;
    // The bound itself is an error: with 0, "0" fails and "0,01" passes.
    return text::convertToDouble(*text) <= value;
}

QString GreaterThanValidator::getMessage() const
{
    return QStringLiteral("O valor deve ser maior que ") + text::formatted(value);
}

bool ValorMaximoValidator::hasError(const OptionalText& text) const
{
    if (text::isNullOrWhiteSpace(text))
        return false;
    // Here the bound itself is still accepted.
    return text::convertToDouble(*text) > value;
}

QString ValorMaximoValidator::getMessage() const
{
    return QStringLiteral("O valor máximo é ") + text::formatted(value);
}

bool CustomValidator::hasError(const OptionalText& text) const
{
    // Without a check function the field passes; calling an empty std::function would throw.
    return m_check && m_check(text);
}

QString CustomValidator::getMessage() const
{
    return m_message;
}

}  // namespace utilvano
