#pragma once

#include <optional>

#include <QString>
#include <QStringList>

// A null QString stands for an absent text.
bool isNullOrWhiteSpace(const QString& text);
bool notIsNullOrWhiteSpace(const QString& text);
// Accented letters to their base letters (NFD minus the combining marks); empty for null.
QString removerAcentos(const QString& text);
// Lower case without accents: the key searches and sorts by name compare.
QString dobrarTexto(const QString& text);
// The text, or an empty one for none, without a copy.
const QString& textoOuVazio(const std::optional<QString>& text);
// Equal texts; a kept copy sharing the same data is told at once, without comparing characters.
inline bool mesmoTexto(const QString& a, const QString& b) { return a.constData() == b.constData() ? a.size() == b.size() : a == b; }

namespace StringExtension {

// The digits 0-9 of the text joined; empty for a blank text.
QString extractNumbers(const QString& text);
bool isOnlyNumber(const QString& text);
// Trimmed, or empty when blank.
QString stringValue(const QString& text);
// pt-BR amount text ("1.234,56") to a number; throws std::invalid_argument when unreadable.
double convertToDouble(const QString& text);
QString capitalize(const QString& text);
QString concat(const QString& text, const QString& other, bool blank = false);
QString concatIf(const QString& text, const QString& other, bool condition, bool blank = false);
// Removes every occurrence of each pattern, in list order.
QString replaceAllList(const QString& text, const QStringList& patterns);
QString truncate(const QString& text, qsizetype length);
// 11 digits as a CPF, 14 digits as a CNPJ; anything else unchanged.
QString formatCpfCnpj(const QString& text);
// Groups of four separated by one blank (access keys, card numbers).
QString wordWrap(const QString& text);
// U+200B around every character, so an elided label may cut anywhere.
QString useCorrectEllipsis(const QString& text);
// Pretty-printed XML to one line; nothing is escaped.
QString toXmlString(const QString& text);
// Stored colour ("#1A2B3C") without "#", and back.
QString hexToString(const QString& text);
QString toStringHex(const QString& text);

}  // namespace StringExtension
