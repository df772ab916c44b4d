/*
 * Maps units of measure to and from rows, checks a unit's own values and finds one by name. The
 * checks in validate() need only the record itself; those that depend on other rows, such as a
 * repeated name, are left to the triggers. Searching goes through the inherited getFull(), so a
 * found unit is built by the same fromMap() as any other.
 */
#include "modules/produto/repositories/prod_unidade_repository_local.h"

#include "modules/produto/repositories/prod_unidade_schema.h"

void ProdUnidadeRepositoryLocal::create(Batch& batch) const { prodUnidadeTable().create(batch); }

void ProdUnidadeRepositoryLocal::createTrigger(Batch& batch) { createProdUnidadeTriggers(batch); }

ColumnValues ProdUnidadeRepositoryLocal::toMap(const ProdUnidadeDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    // A missing description or number of decimals is written as NULL, which the NOT NULL columns
    // refuse; validate() gives the readable message for both.
    m.push_back({QStringLiteral("descricao"), r.descricao ? QVariant(*r.descricao) : QVariant()});
    m.push_back({QStringLiteral("numero_casas_decimais"), r.numeroCasasDecimais ? QVariant(*r.numeroCasasDecimais) : QVariant()});
    // Unset counts as not weighed and is stored as 0.
    m.push_back({QStringLiteral("pesada_no_caixa"), r.pesadaNoCaixa.value_or(false) ? 1 : 0});
    return m;
}

ProdUnidadeDto ProdUnidadeRepositoryLocal::fromMap(const Row& row) const
{
    ProdUnidadeDto u;
    u.base = baseFromMap(row);
    u.descricao = row.optText(u"descricao");
    if (!row.isNull(u"numero_casas_decimais")) u.numeroCasasDecimais = static_cast<int>(row.integer(u"numero_casas_decimais"));
    u.pesadaNoCaixa = row.integer(u"pesada_no_caixa") == 1;
    return u;
}

// The flag is ignored, so synchronised records meet the same rules.
void ProdUnidadeRepositoryLocal::validate(const ProdUnidadeDto& r, bool) const
{
    if (!r.descricao || r.descricao->isEmpty()) throw AppException(QStringLiteral("Informe uma descrição para a unidade."));
    // Also rejects an unset number, which makes the dereference in the next check valid.
    if (!r.numeroCasasDecimais || *r.numeroCasasDecimais < 0 || *r.numeroCasasDecimais > 4)
        throw AppException(QStringLiteral(
            "Informe um número de casas decimais maior ou igual a zero e menor ou igual a 4 para a unidade."));
    // 0 decimals with weighing is refused; 3 decimals with weighing, or 0 without, is accepted.
    if (*r.numeroCasasDecimais == 0 && r.pesadaNoCaixa.value_or(false))
        throw AppException(QStringLiteral("Apenas unidades fracionadas podem ser pesadas no caixa."));
}

std::optional<ProdUnidadeDto> ProdUnidadeRepositoryLocal::getByDescricaoNormalizada(const QString& descricao) const
{
    QueryOptions o;
    o.where = QStringLiteral("UPPER(TRIM(descricao)) = ?");
    // " kg " is searched as "KG" and finds a unit stored as "kg". The text is bound as an
    // argument, so quotes in it cannot break the SQL.
    o.whereArgs = {descricao.trimmed().toUpper()};
    o.limit = 1;
    auto found = getFull(o);
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

ProdUnidadeRepositoryLocal::ProdUnidadeRepositoryLocal() = default;
ProdUnidadeRepositoryLocal::~ProdUnidadeRepositoryLocal() = default;

// Generates the template code that the header declares extern for its includers.
template class BaseRepositoryLocal<ProdUnidadeDto>;
template class EntityRepositoryLocal<ProdUnidadeDto>;
template class SingleTableRepositoryLocal<ProdUnidadeDto>;
