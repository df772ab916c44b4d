/*
 * Folds texts and search terms to lower case without diacritics, so that a menu search is a plain
 * substring test. An entry keeps its folded texts after the first search, and the last folded term
 * is kept per thread. MenuText uses the same folding to find the ranges to highlight and cuts a
 * text into plain and highlighted pieces. Those ranges fit the original text because folding keeps
 * its length.
 */
#include "shared/components/menu/menu_item.h"

#include <algorithm>

QString dobrarTextoMenu(const QString& text)
{
    // The buffer starts with no defined content, so each pass of the loop must write its slot, the
    // early continue included.
    QString out(text.size(), Qt::Uninitialized);
    QChar* o = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (u < 0x80) {
            o[i] = (u >= 'A' && u <= 'Z') ? QChar(u + 32) : c;
            continue;
        }
        // Canonical decompositions only, to the base letter ("ǖ" -> "ü" -> "u").
        while (c.decompositionTag() == QChar::Canonical) {
            const QString d = c.decomposition();
            // A base outside the 16-bit range would need two slots, so the character reached so
            // far is kept.
            if (d.isEmpty() || d.at(0).isSurrogate()) break;
            c = d.at(0);
        }
        // Lower-casing comes last because the base may be a capital: "É" gives "E", then "e".
        // Surrogate halves are copied as they are.
        o[i] = c.isSurrogate() ? c : c.toLower();
    }
    return out;
}

namespace {

const QStringList& palavrasHabilitado()
{
    static const QStringList palavras{
        QStringLiteral("habilitado"), QStringLiteral("habilitada"), QStringLiteral("ativado"), QStringLiteral("ativada"),
        QStringLiteral("ativo"),      QStringLiteral("ativa"),      QStringLiteral("configurado"),
        QStringLiteral("configurada"),
    };
    return palavras;
}

// A keystroke searches every entry with the same term: it is folded once.
const QString& termoDobrado(const QString& termo)
{
    thread_local QString ultimo;
    thread_local QString dobrado;
    // A null and an empty QString compare equal, so nullness is compared apart. The returned
    // reference holds the folding of this term only until the thread asks for another one.
    if (termo != ultimo || termo.isNull() != ultimo.isNull()) {
        ultimo = termo;
        dobrado = dobrarTextoMenu(termo);
    }
    return dobrado;
}

}  // namespace

const MenuItem::Dobrado& MenuItem::dobrado() const
{
    if (!dobrado_) {
        auto d = std::make_shared<Dobrado>();
        d->title = dobrarTextoMenu(title);
        if (subTitles)
            for (const QString& s : *subTitles) d->subTitles << dobrarTextoMenu(s);
        // Copies of the entry made from here on share these folded texts.
        dobrado_ = std::move(d);
    }
    return *dobrado_;
}

bool MenuItem::searchAll(const QString& term) const
{
    return searchTitle(term) || searchSubTitle(term) || searchHabilitado(term);
}

bool MenuItem::searchTitle(const QString& term) const { return dobrado().title.contains(termoDobrado(term)); }

bool MenuItem::searchSubTitle(const QString& term) const
{
    if (!subTitles) return false;
    // The reference stays good during the scan: dobrado() folds the entry's texts without going
    // through the term cache.
    const QString& t = termoDobrado(term);
    return std::any_of(dobrado().subTitles.begin(), dobrado().subTitles.end(),
                       [&](const QString& s) { return s.contains(t); });
}

bool MenuItem::searchHabilitado(const QString& term) const
{
    // Whether the term is part of a state word, worked out once per term.
    thread_local QString ultimo;
    thread_local bool qualifica = false;
    thread_local bool calculado = false;
    // calculado covers a first call with a null term, which would otherwise look like the initial
    // state of ultimo.
    if (!calculado || term != ultimo || term.isNull() != ultimo.isNull()) {
        ultimo = term;
        calculado = true;
        const QString t = term.toLower();
        const QStringList& palavras = palavrasHabilitado();
        qualifica = std::any_of(palavras.begin(), palavras.end(), [&](const QString& p) { return p.contains(t); });
    }
    // Only the term's part is cached; the entry's own flag is applied on each call. "ativ" is
    // inside "ativo", so it finds the enabled entries.
    return qualifica && habilitado;
}

bool MenuGrupo::isEmpty() const
{
    return std::none_of(items.begin(), items.end(), [](const MenuItem& i) { return i.visible; });
}

namespace MenuText {

std::vector<MenuMatch> matchesDobrado(const QString& dobrado, const QStringList& termosDobrados)
{
    std::vector<MenuMatch> found;
    for (const QString& termo : termosDobrados) {
        // This also drops an empty term, which would be found at the same position forever.
        if (std::all_of(termo.begin(), termo.end(), [](QChar c) { return c.isSpace(); })) continue;
        qsizetype from = 0;
        while (true) {
            const qsizetype at = dobrado.indexOf(termo, from);
            if (at < 0) break;
            found.push_back({int(at), int(at + termo.size())});
            from = at + termo.size();
        }
    }
    if (found.size() < 2) return found;
    std::sort(found.begin(), found.end(), [](const MenuMatch& a, const MenuMatch& b) { return a.start < b.start; });
    std::vector<MenuMatch> merged{found.front()};
    for (size_t i = 1; i < found.size(); ++i) {
        MenuMatch& last = merged.back();
        // Ranges that overlap or touch become one: [0,3) and [3,5) give [0,5), while [0,2) and
        // [3,5) stay apart.
        if (last.end < found[i].start) merged.push_back(found[i]);
        else last.end = std::max(last.end, found[i].end);
    }
    return merged;
}

std::vector<MenuMatch> matches(const QString& text, const QStringList& termos)
{
    if (termos.isEmpty()) return {};
    QStringList dobrados;
    dobrados.reserve(termos.size());
    for (const QString& t : termos) dobrados << dobrarTextoMenu(t);
    return matchesDobrado(dobrarTextoMenu(text), dobrados);
}

std::vector<MenuSpan> spans(const QString& text, const std::vector<MenuMatch>& matches)
{
    if (matches.empty()) return {{text, false}};
    std::vector<MenuSpan> out;
    // Needs sorted, separate ranges. n of them give at most 2n + 1 pieces: "Vendas" with [0,3)
    // gives "Ven" highlighted and "das" plain.
    out.reserve(matches.size() * 2 + 1);
    int at = 0;
    for (const MenuMatch& m : matches) {
        if (m.start > at) out.push_back({text.mid(at, m.start - at), false});
        out.push_back({text.mid(m.start, m.end - m.start), true});
        at = m.end;
    }
    if (at < text.size()) out.push_back({text.mid(at), false});
    return out;
}

}  // namespace MenuText
