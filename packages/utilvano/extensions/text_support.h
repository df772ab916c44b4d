#pragma once

#include <QString>

#include <optional>

// The few text and number helpers the validators, masks and payloads lean on, with optional
// texts and the library's FormatException. Each calls the one implementation in
// string_extension.h / double_extension.h.
namespace utilvano::text {

using OptionalText = std::optional<QString>;

// Null, empty, or white space only.
bool isNullOrWhiteSpace(const OptionalText& text);

// The ASCII digits of the text joined in order; empty for a blank text.
QString extractNumbers(const OptionalText& text);

bool isAsciiDigit(QChar c);

// pt-BR number text: every "." dropped, "," read as the decimal point. Throws FormatException.
double convertToDouble(const QString& text);

// Diacritics removed (NFD minus combining marks); the empty text for null.
QString removerAcentos(const OptionalText& text);

// Rounded to `places` decimals, halves away from zero, read on the decimal the value stands for
// (1.005 -> 1.01): DoubleExtension::toRound.
double toRound(double value, int places);

// pt-BR "#,##0.###": grouping, up to three decimals, no trailing zeros.
QString formatted(double value);

// pt-BR "#,##0" or "#,##0.00..." with exactly `places` decimals.
QString numberFormat(double value, int places);

}  // namespace utilvano::text
