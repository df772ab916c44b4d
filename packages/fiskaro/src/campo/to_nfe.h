#pragma once

#include <QDateTime>
#include <QString>

#include "fiskaro/src/campo/campo_invalido_exception.h"
#include "fiskaro/src/xml/xml_element.h"

namespace fiskaro {

// The kind of a fiscal text field: N keeps digits only, C plain text.
enum class Tipo { N, C };

// The field rule every record applies when it is constructed. A blank value is absent, or
// CampoObrigatorioException when required; N keeps the ASCII digits, C is trimmed and cleaned by
// replaceCaracteresInvalidos; shorter than `min` (>= 1) raises CampoInvalidoException, longer than
// `max` (>= 1) is cut.
// `mantidos`: characters a C field keeps besides those (a free text keeps "%").
Texto toNFe(const Texto& value, Tipo tipo, bool obrigatorio, int min, int max, const QString& label, const QString& mantidos = {});
Texto toNFe(const QString& value, Tipo tipo, bool obrigatorio, int min, int max, const QString& label);
// The rule with an e-mail's own cleaning instead of kind C (limparEmail).
Texto toNFeEmail(const Texto& value, bool obrigatorio, int min, int max, const QString& label);

// Accents removed; every character besides A-Z a-z 0-9 . ! + = $ , ( ) and the blank becomes "-".
QString replaceCaracteresInvalidos(const QString& text, const QString& mantidos = {});
// Accents removed, trimmed; A-Z a-z 0-9 and @ . _ - + kept, anything else "-".
QString limparEmail(const QString& text);
// The ASCII letters and digits of the text (a state registration may be a word).
QString extractNumbersAndLetters(const QString& text);

// Fixed-point text with `casas` decimals and a point; an exact tie goes away from zero, decided
// on the stored binary value (1.005 -> "1.00", 0.125 -> "0.13").
QString formatarDecimal(double value, int casas);
inline Texto formatarDecimal(const std::optional<double>& value, int casas)
{
    return value ? Texto(formatarDecimal(*value, casas)) : std::nullopt;
}
// The fiscal date-time text ("2024-01-15T10:30:00-03:00"); absent for an absent or invalid one.
Texto formatarDataHora(const std::optional<QDateTime>& value);

// A decimal read from a stored text ("12.5", blanks allowed); 0 when absent or not a number.
double lerDecimalOuZero(const Texto& text);

}  // namespace fiskaro
