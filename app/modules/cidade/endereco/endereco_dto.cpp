/*
 * Answers whether an address is empty or incomplete, and lays it out as text. Three notions of
 * missing text are used and must not be swapped: isEmpty wants texts present but empty, incompleto
 * also accepts absent ones, and the layout skips those made of spaces as well. A city counts only
 * when it has a code.
 */
#include "modules/cidade/endereco/endereco_dto.h"

#include <QStringList>

#include "utilvano/extensions/string_extension.h"

namespace {

bool blank(const std::optional<QString>& t) { return !t || isNullOrWhiteSpace(*t); }
bool presentEmpty(const std::optional<QString>& t) { return t && t->isEmpty(); }
bool absentOrEmpty(const std::optional<QString>& t) { return !t || t->isEmpty(); }
bool hasCodedCity(const std::optional<CidadeDto>& c) { return c && c->codigoCidade.has_value(); }

QString joinPresent(const QList<std::optional<QString>>& parts)
{
    QStringList kept;
    for (const auto& p : parts)
        if (!blank(p)) kept.append(*p);
    return kept.join(QStringLiteral(", "));
}

}  // namespace

bool EnderecoDto::isEmpty() const
{
    // One absent text is enough to make the result false, so a default-built address is not empty
    // here.
    return presentEmpty(logradouro) && presentEmpty(numero) && presentEmpty(cep) && presentEmpty(complemento) &&
           presentEmpty(bairro) && !hasCodedCity(cidade) && presentEmpty(pontoReferencia);
}

bool EnderecoDto::incompleto() const
{
    return absentOrEmpty(logradouro) || absentOrEmpty(numero) || absentOrEmpty(cep) || absentOrEmpty(bairro) ||
           !hasCodedCity(cidade);
}

QString EnderecoDto::enderecoCompleto() const
{
    const QString linhaLogradouro = joinPresent({logradouro, numero, complemento});

    // The "- " before the postal code is chosen before blank entries are dropped, so a coded
    // city with a blank district still gets it.
    QList<std::optional<QString>> meio;
    // Without a code the city and the district are both left out of this line.
    if (hasCodedCity(cidade)) meio << bairro << cidade->descricao << cidade->siglaEstado;
    if (!blank(cep)) {
        const QString cepDisplay = QStringLiteral("CEP: ") + *cep;
        // A coded city gives "Centro, Campinas, SP, - CEP: 13000-000"; without one the line is
        // just "CEP: 13000-000".
        meio << (meio.isEmpty() ? cepDisplay : QStringLiteral("- ") + cepDisplay);
    }
    const QString linhaBairroCep = joinPresent(meio);

    const QString linhaReferencia = blank(pontoReferencia) ? QString() : QStringLiteral("Referência: ") + *pontoReferencia;
    // Blank parts leave their line empty, so a wholly blank address gives two line breaks and no
    // text.
    return linhaLogradouro + u'\n' + linhaBairroCep + u'\n' + linhaReferencia;
}
