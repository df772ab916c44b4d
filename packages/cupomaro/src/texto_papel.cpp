/*
 * Text that is already printable returns unchanged after one scan. Otherwise accents are removed
 * first, and each character left is kept, turned into a space, spelt out from a small table or
 * replaced by "?".
 */
#include "cupomaro/src/texto_papel.h"

#include "utilvano/extensions/text_support.h"

namespace cupomaro {

namespace {

// Null means the table has no spelling, and the caller falls back to "?". A spelling may be longer
// than its symbol, so the result can outgrow the input.
const char* transliteracao(char16_t c)
{
    switch (c) {
    case u'\u00BA': return "o";    // º
    case u'\u00AA': return "a";    // ª
    case u'\u00B0': return "o";    // °
    case u'\u20AC': return "EUR";  // €
    case u'\u2010': case u'\u2011': case u'\u2012': case u'\u2013': case u'\u2014':
    case u'\u2015': case u'\u2212': return "-";
    case u'\u2018': case u'\u2019': case u'\u201A': case u'\u201B': case u'\u00B4': return "'";
    case u'\u201C': case u'\u201D': case u'\u201E': case u'\u201F': case u'\u00AB':
    case u'\u00BB': return "\"";
    case u'\u2026': return "...";
    default: return nullptr;
    }
}

}  // namespace

QString textoParaPapel(const QString& texto)
{
    bool ascii = true;
    for (QChar c : texto) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\n') || u > 0x7E) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return texto;

    // Runs before the loop so that letters it reduces to ASCII pass the first test there; what it
    // leaves goes on to the table.
    const QString semAcentos = utilvano::text::removerAcentos(texto);
    QString result;
    result.reserve(semAcentos.size());
    for (qsizetype i = 0; i < semAcentos.size(); ++i) {
        const QChar c = semAcentos.at(i);
        const char16_t u = c.unicode();
        if (u == u'\n' || (u >= 0x20 && u <= 0x7E)) {
            // A tab is a control character, not a space separator, so it is tested by itself.
            // Other controls, such as ESC, end as "?".
            result.append(c);
        } else if (c.category() == QChar::Separator_Space || u == u'\t') {
            result.append(u' ');
        } else if (const char* t = transliteracao(u)) {
            result.append(QLatin1String(t));
        } else {
            // One "?" per character, not per UTF-16 unit.
            if (c.isHighSurrogate() && i + 1 < semAcentos.size() && semAcentos.at(i + 1).isLowSurrogate())
                ++i;
            result.append(u'?');
        }
    }
    return result;
}

}  // namespace cupomaro
