/*
 * Cleans, folds, masks and parses text, with pt-BR names and amounts in mind. Accent removal and
 * folding share one Latin-1 table and go over to Unicode normalisation once a non-ASCII character
 * lies outside U+00C0..U+00FF. Nothing is kept between calls but constants built once, so the
 * functions can be called in any order. Input texts are not changed; results are new values,
 * except for the reference textoOuVazio gives.
 */
#include "utilvano/extensions/string_extension.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <QRegularExpression>

namespace {

bool isAsciiDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

QString emptyText() { return QStringLiteral(""); }

}  // namespace

bool isNullOrWhiteSpace(const QString& text)
{
    for (QChar c : text)
        if (!c.isSpace()) return false;
    return true;
}

bool notIsNullOrWhiteSpace(const QString& text) { return !isNullOrWhiteSpace(text); }

namespace {

// U+00C0..U+00FF without their marks, as the decomposition gives them; 0 where the letter has
// no canonical decomposition (Æ, Ð, ×, Ø, Þ, ß, æ, ð, ÷, ø, þ).
constexpr char16_t kLatin1SemAcento[64] = {
    u'A', u'A', u'A', u'A', u'A', u'A', 0,    u'C', u'E', u'E', u'E', u'E', u'I', u'I', u'I', u'I',
    0,    u'N', u'O', u'O', u'O', u'O', u'O', 0,    0,    u'U', u'U', u'U', u'U', u'Y', 0,    0,
    u'a', u'a', u'a', u'a', u'a', u'a', 0,    u'c', u'e', u'e', u'e', u'e', u'i', u'i', u'i', u'i',
    0,    u'n', u'o', u'o', u'o', u'o', u'o', 0,    0,    u'u', u'u', u'u', u'u', u'y', 0,    u'y',
};

// Splits each letter into base and marks, then drops the marks: "ő" becomes "o" plus U+030B, and
// only the "o" stays.
QString removerAcentosPorDecomposicao(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed) {
        const auto category = c.category();
        if (category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining
            && category != QChar::Mark_Enclosing)
            out.append(c);
    }
    // Letters that decompose without marks (Hangul, compatibility forms) come back whole.
    return out.normalized(QString::NormalizationForm_C);
}

}  // namespace

QString removerAcentos(const QString& text)
{
    if (text.isNull()) return emptyText();
    qsizetype primeiro = -1;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i].unicode() >= 0x80) {
            primeiro = i;
            break;
        }
    if (primeiro < 0) return text;
    // Portuguese names stay in Latin-1: a table, not a normalisation, for them.
    QString out = text;
    // data() detaches out from text, so the writes below leave text whole for the fallback, which
    // starts again from it.
    QChar* d = out.data();
    for (qsizetype i = primeiro; i < out.size(); ++i) {
        const char16_t u = d[i].unicode();
        if (u < 0x80) continue;
        if (u < 0xC0 || u > 0xFF) return removerAcentosPorDecomposicao(text);
        // É is U+00C9, entry 9, so it becomes E; a letter with a 0 entry, such as Ø, stays as it
        // is.
        if (const char16_t base = kLatin1SemAcento[u - 0xC0]) d[i] = QChar(base);
    }
    return out;
}

QString dobrarTexto(const QString& text)
{
    // Lists fold thousands of names per load: ASCII and the Latin-1 letters in one pass, the
    // rest as removerAcentos and toLower give it.
    if (text.isNull()) return emptyText();
    const qsizetype n = text.size();
    const char16_t* s = reinterpret_cast<const char16_t*>(text.utf16());
    qsizetype i = 0;
    while (i < n && s[i] < 0x80 && (s[i] < u'A' || s[i] > u'Z')) ++i;
    if (i == n) return text;
    // Can start uninitialised because the copy fills the first i places and the loop the rest, one
    // unit out for each unit in.
    QString out(n, Qt::Uninitialized);
    auto* d = reinterpret_cast<char16_t*>(out.data());
    std::copy(s, s + i, d);
    for (; i < n; ++i) {
        char16_t u = s[i];
        if (u >= 0x80) {
            if (u < 0xC0 || u > 0xFF) return removerAcentos(text).toLower();
            // The base keeps its case, so É becomes E here and e below. Capitals without a base
            // move up by 0x20, Æ to æ; × is left out because the same step would turn it into ÷,
            // and ß lies above the range.
            if (const char16_t base = kLatin1SemAcento[u - 0xC0]) u = base;
            else if (u <= 0xDE && u != 0xD7) u = static_cast<char16_t>(u + 0x20);  // Æ Ð Ø Þ
        }
        if (u >= u'A' && u <= u'Z') u = static_cast<char16_t>(u + 0x20);
        d[i] = u;
    }
    return out;
}

const QString& textoOuVazio(const std::optional<QString>& text)
{
    // Static, so the reference stays valid after the return. When a text is present, the reference
    // points into the optional and lasts no longer than it does.
    static const QString vazio;
    return text ? *text : vazio;
}

namespace StringExtension {

QString extractNumbers(const QString& text)
{
    QString out = emptyText();
    out.reserve(text.size());
    for (QChar c : text)
        if (isAsciiDigit(c)) out.append(c);
    return out;
}

bool isOnlyNumber(const QString& text)
{
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (!isAsciiDigit(c)) return false;
    return true;
}

QString stringValue(const QString& text)
{
    if (isNullOrWhiteSpace(text)) return emptyText();
    return text.trimmed();
}

double convertToDouble(const QString& text)
{
    QString plain = text.trimmed();
    // The dots go first: "1.234,56" becomes "1234,56", then "1234.56". In the other order the
    // decimal point would be dropped too. A dot in the input is never a decimal point, so "1.5"
    // reads as 15.
    plain.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
    // Digits with a sign and one decimal point only: QString's reading also takes "inf", "nan",
    // exponents and blanks, none of which a pt-BR amount holds.
    static const QRegularExpression numero(QStringLiteral("^[-+]?[0-9]+(\\.[0-9]+)?$"));
    // The pattern wants digits on both sides of the point, so "5," and ",5" are refused, and so is
    // "1,2,3" with its two points.
    bool ok = numero.match(plain).hasMatch();
    const double value = ok ? plain.toDouble(&ok) : 0;
    if (!ok || !std::isfinite(value)) throw std::invalid_argument(QStringLiteral("Número inválido: \"%1\"").arg(text).toStdString());
    return value;
}

QString capitalize(const QString& text)
{
    if (text.isEmpty()) return text;
    // A surrogate pair takes two units, which must reach toUpper together. The rest of the text
    // keeps its case.
    const qsizetype first = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    return text.left(first).toUpper() + text.mid(first);
}

QString concat(const QString& text, const QString& other, bool blank)
{
    return blank ? text + QLatin1Char(' ') + other : text + other;
}

QString concatIf(const QString& text, const QString& other, bool condition, bool blank)
{
    return condition ? concat(text, other, blank) : text;
}

QString replaceAllList(const QString& text, const QStringList& patterns)
{
    QString out = text;
    // Each pattern works on what the earlier ones left: from "axbc", removing "x" and then "ab"
    // gives "c".
    for (const QString& pattern : patterns)
        if (!pattern.isEmpty()) out.remove(pattern);
    return out;
}

QString truncate(const QString& text, qsizetype length)
{
    // Without this, left() would return the whole text for a negative length.
    if (length < 0) length = 0;
    return text.size() > length ? text.left(length) : text;
}

QString formatCpfCnpj(const QString& text)
{
    // The digit count equals the number of # in the chosen mask, which keeps next in range:
    // 12345678901 gives 123.456.789-01.
    if ((text.size() != 11 && text.size() != 14) || !isOnlyNumber(text)) return text;
    // Masks: '#' takes the next digit.
    const char16_t* mask = text.size() == 11 ? u"###.###.###-##" : u"##.###.###/####-##";
    QString out;
    out.reserve(18);
    qsizetype next = 0;
    for (const char16_t* m = mask; *m; ++m) out.append(*m == u'#' ? text.at(next++) : QChar(*m));
    return out;
}

QString wordWrap(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 4);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The blank goes before units 4, 8 and so on, so none ends the text: "12345678" gives
        // "1234 5678".
        if (i > 0 && i % 4 == 0) out.append(QLatin1Char(' '));
        out.append(text.at(i));
    }
    return out;
}

QString useCorrectEllipsis(const QString& text)
{
    if (text.isEmpty()) return text;
    constexpr QChar zeroWidthSpace(0x200B);
    QString out;
    out.reserve(text.size() * 2 + 1);
    out.append(zeroWidthSpace);
    for (qsizetype i = 0; i < text.size(); ++i) {
        out.append(text.at(i));
        // A surrogate pair is one character: nothing goes between its halves.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) continue;
        out.append(zeroWidthSpace);
    }
    return out;
}

QString toXmlString(const QString& text)
{
    QString flat;
    flat.reserve(text.size());
    for (QChar c : text)
        if (c != u'\n' && c != u'\t' && c != u'\r') flat.append(c);

    // ">" + white space + "<" becomes "><".
    QString out;
    out.reserve(flat.size());
    const qsizetype n = flat.size();
    for (qsizetype i = 0; i < n; ++i) {
        out.append(flat.at(i));
        if (flat.at(i) != u'>') continue;
        qsizetype j = i + 1;
        while (j < n && flat.at(j).isSpace()) ++j;
        // Resumes at the "<", which drops the white space: "<a>  <b>" gives "<a><b>". Before other
        // content the blanks are kept, so "<a> x" is unchanged.
        if (j > i + 1 && j < n && flat.at(j) == u'<') i = j - 1;
    }
    out.replace(QLatin1String(">-<"), QLatin1String("><"));
    return out;
}

QString hexToString(const QString& text)
{
    QString out = text;
    return out.remove(QLatin1Char('#'));
}

QString toStringHex(const QString& text) { return QLatin1Char('#') + text; }

}  // namespace StringExtension
