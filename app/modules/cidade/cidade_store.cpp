/*
 * Converts between the city record and its observable form, and gives the texts shown for it. The
 * state changes shape on the way: the record holds an abbreviation, the store a UF value. Reading
 * an observable is a call, as in descricao(), while writing it is an assignment.
 */
#include "modules/cidade/cidade_store.h"

namespace {
QString cidadeOrNull(const std::optional<QString>& t) { return t ? *t : QStringLiteral("null"); }
}  // namespace

void CidadeStore::fromDto(const std::optional<CidadeDto>& dto)
{
    if (!dto) return;
    base.fromBaseDtoFields(dto->base);
    base.id = dto->base.id;
    codCidade = dto->codigoCidade;
    descricao = dto->descricao;
    estado = utilvano::UF::getBySigla(dto->siglaEstado);
}

CidadeDto CidadeStore::toDto() const
{
    CidadeDto dto;
    dto.base = base.toBaseDtoFields();
    dto.codigoCidade = codCidade();
    dto.descricao = descricao();
    // Without a state the abbreviation stays absent instead of becoming an empty text.
    if (const auto& uf = estado()) dto.siglaEstado = uf->sigla();
    return dto;
}

std::optional<QString> CidadeStore::display() const
{
    const auto& nome = descricao();
    if (!nome) return std::nullopt;
    const auto& uf = estado();
    // The hyphen is added even without a state, which gives "Campinas-".
    return *nome + QLatin1Char('-') + (uf ? uf->sigla() : QString());
}

QString CidadeStore::toString() const
{
    const auto& codigo = codCidade();
    const auto& uf = estado();
    // One arg call replaces all the marks together, so a "%1" inside a name is not taken for a
    // mark.
    return QStringLiteral("codCidade: %1,\ndescricao: %2,\nestado: %3\n    ")
        .arg(codigo ? QString::number(*codigo) : QStringLiteral("null"), cidadeOrNull(descricao()),
             uf ? uf->sigla() : QStringLiteral("null"));
}
