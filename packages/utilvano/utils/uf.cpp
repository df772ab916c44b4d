/*
 * Holds the table of Brazil's federative units and the lookups over it. The constructor is
 * private, so the instances others hold are copies of entries from this one list. Searches go
 * through it in order and compare without regard to case.
 */
#include "utilvano/utils/uf.h"

#include "utilvano/extensions/text_support.h"

namespace utilvano {

const QList<UF>& UF::all()
{
    // Built on the first call, under the lock the language gives local statics, then shared by
    // later calls and never changed. The order of the rows is the order that values() hands out.
    static const QList<UF> units = {
        {12, QStringLiteral("AC"), QStringLiteral("Acre")},
        {27, QStringLiteral("AL"), QStringLiteral("Alagoas")},
        {13, QStringLiteral("AM"), QStringLiteral("Amazonas")},
        {16, QStringLiteral("AP"), QStringLiteral("Amapá")},
        {29, QStringLiteral("BA"), QStringLiteral("Bahia")},
        {23, QStringLiteral("CE"), QStringLiteral("Ceará")},
        {53, QStringLiteral("DF"), QStringLiteral("Distrito Federal")},
        {32, QStringLiteral("ES"), QStringLiteral("Espírito Santo")},
        {52, QStringLiteral("GO"), QStringLiteral("Goiás")},
        {21, QStringLiteral("MA"), QStringLiteral("Maranhão")},
        {31, QStringLiteral("MG"), QStringLiteral("Minas Gerais")},
        {50, QStringLiteral("MS"), QStringLiteral("Mato Grosso do Sul")},
        {51, QStringLiteral("MT"), QStringLiteral("Mato Grosso")},
        {15, QStringLiteral("PA"), QStringLiteral("Pará")},
        {25, QStringLiteral("PB"), QStringLiteral("Paraíba")},
        {26, QStringLiteral("PE"), QStringLiteral("Pernambuco")},
        {22, QStringLiteral("PI"), QStringLiteral("Piauí")},
        {41, QStringLiteral("PR"), QStringLiteral("Paraná")},
        {33, QStringLiteral("RJ"), QStringLiteral("Rio de Janeiro")},
        {24, QStringLiteral("RN"), QStringLiteral("Rio Grande do Norte")},
        {11, QStringLiteral("RO"), QStringLiteral("Rondônia")},
        {14, QStringLiteral("RR"), QStringLiteral("Roraima")},
        {43, QStringLiteral("RS"), QStringLiteral("Rio Grande do Sul")},
        {42, QStringLiteral("SC"), QStringLiteral("Santa Catarina")},
        {28, QStringLiteral("SE"), QStringLiteral("Sergipe")},
        {35, QStringLiteral("SP"), QStringLiteral("São Paulo")},
        {17, QStringLiteral("TO"), QStringLiteral("Tocantins")},
    };
    return units;
}

QList<UF> UF::values()
{
    return all();  // implicitly shared: a caller's change detaches its own copy
}

// A null abbreviation gives no unit, and neither does an empty or unknown one, after a full pass
// over the list. Blanks count: "sp" finds São Paulo, " sp" does not.
std::optional<UF> UF::getBySigla(const std::optional<QString>& sigla)
{
    if (!sigla)
        return std::nullopt;
    const QString wanted = sigla->toUpper();
    for (const UF& uf : all()) {
        if (uf.m_sigla.toUpper() == wanted)
            return uf;
    }
    return std::nullopt;
}

bool UF::equals(const QString& text) const
{
    // The length alone decides what is compared: a two-character text is never tried as a name,
    // and a longer one never as an abbreviation. Accents are removed from both sides of the name
    // comparison, so either spelling matches.
    if (text.size() == 2)
        return m_sigla.toLower() == text.toLower();
    return text::removerAcentos(m_nome).toLower() == text::removerAcentos(text).toLower();
}

QString UF::toString() const
{
    return m_nome + QStringLiteral(" (") + m_sigla + u')';
}

}  // namespace utilvano
