/*
 * Prepares values for the text fields of a fiscal document. A blank value becomes nullopt, or an
 * exception when the field is required; any other is cleaned of unwanted characters first and
 * measured afterwards, so the length limits apply to the text that is written. Separate helpers
 * format decimals and dates and read decimals back.
 */
#include "fiskaro/src/campo/to_nfe.h"

#include "utilvano/extensions/date_time_extension.h"
#include "utilvano/extensions/string_extension.h"

namespace fiskaro {

namespace {

// An empty text counts as blank too, since the loop finds nothing to reject.
bool blank(const QString& s)
{
    for (QChar c : s)
        if (!c.isSpace()) return false;
    return true;
}

// Explicit ranges are used because QChar's own tests also accept accented letters and the digits
// of other scripts.
inline bool asciiLetterOrDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

QString soDigitos(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s)
        if (c.unicode() >= u'0' && c.unicode() <= u'9') out += c;
    return out;
}

QString menorQueMinimo(const QString& valor, int min)
{
    return QStringLiteral("Valor informado é menor que o tamanho mínimo do campo.\nValor: \"%1\" - Tamanho mínimo: %2.")
        .arg(valor)
        .arg(min);
}

// A limit below 1 is switched off. Too short is an error but too long is cut silently: with `max`
// 3, "ABCDE" becomes "ABC".
Texto limites(QString valor, int min, int max, const QString& label)
{
    if (min >= 1 && valor.size() < min) throw CampoInvalidoException(label, menorQueMinimo(valor, min));
    if (max >= 1 && valor.size() > max) valor.truncate(max);
    return valor;
}

}  // namespace

QString replaceCaracteresInvalidos(const QString& text, const QString& mantidos)
{
    QString out = removerAcentos(text);
    // Each rejected character is replaced, not removed, so the length stays the same here: "A/B&C"
    // becomes "A-B-C", or "A/B-C" when `mantidos` contains the slash.
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        const bool mantido = asciiLetterOrDigit(u) || u == u'.' || u == u'!' || u == u'+' || u == u'=' || u == u'$'
                             || u == u',' || u == u'(' || u == u')' || u == u' ' || mantidos.contains(c);
        if (!mantido) c = u'-';
    }
    return out;
}

QString limparEmail(const QString& text)
{
    QString out = removerAcentos(text).trimmed();
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (!(asciiLetterOrDigit(u) || u == u'@' || u == u'.' || u == u'_' || u == u'-' || u == u'+')) c = u'-';
    }
    return out;
}

QString extractNumbersAndLetters(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (asciiLetterOrDigit(c.unicode())) out += c;
    return out;
}

Texto toNFe(const Texto& value, Tipo tipo, bool obrigatorio, int min, int max, const QString& label, const QString& mantidos)
{
    if (!value || blank(*value)) {
        if (obrigatorio) throw CampoObrigatorioException(label);
        return std::nullopt;
    }
    // Type N keeps digits only, so "12.345-6" becomes "123456" and `mantidos` has no effect. The
    // blank check saw the raw value: "abc" passes it and becomes empty here, which fails a minimum
    // of 1 or more and otherwise returns an empty text, not nullopt.
    QString normalizado = tipo == Tipo::N ? soDigitos(*value) : replaceCaracteresInvalidos(value->trimmed(), mantidos);
    return limites(std::move(normalizado), min, max, label);
}

Texto toNFe(const QString& value, Tipo tipo, bool obrigatorio, int min, int max, const QString& label)
{
    // The explicit `Texto` selects the other overload; passing `value` itself would call this one
    // again without end.
    return toNFe(Texto(value), tipo, obrigatorio, min, max, label);
}

Texto toNFeEmail(const Texto& value, bool obrigatorio, int min, int max, const QString& label)
{
    if (!value || blank(*value)) {
        if (obrigatorio) throw CampoObrigatorioException(label);
        return std::nullopt;
    }
    return limites(limparEmail(*value), min, max, label);
}

QString formatarDecimal(double value, int casas)
{
    QString s = QString::number(value, 'f', casas);
    // A value that rounds to zero is zero, whatever its sign.
    if (s.startsWith(u'-')) {
        // With two places, -0.004 prints as "-0.00"; only zeros and the point follow the sign, so
        // it is dropped. In "-0.01" the 1 stops the search and the sign stays.
        bool zero = true;
        for (qsizetype i = 1; i < s.size(); ++i)
            if (s[i] != u'0' && s[i] != u'.') {
                zero = false;
                break;
            }
        if (zero) s.remove(0, 1);
    }
    return s;
}

Texto formatarDataHora(const std::optional<QDateTime>& value)
{
    // An invalid date is treated as an absent one, so it never reaches the formatter.
    if (!value || !value->isValid()) return std::nullopt;
    return DateTimeExtension::toNFeDateTime(*value);
}

double lerDecimalOuZero(const Texto& text)
{
    if (!text) return 0;
    bool ok = false;
    // The conversion uses the C locale: "1.5" is read, but "1,5" fails and gives 0, which the
    // caller cannot tell from a real zero.
    const double v = text->trimmed().toDouble(&ok);
    return ok ? v : 0;
}

}  // namespace fiskaro
