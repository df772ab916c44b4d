/*
 * Maps institutions to and from rows of their local table and supplies the table's creation and
 * triggers. toMap and fromMap must agree on column names and on how each value is stored, since a
 * record written by one is read by the other. Base columns go through the shared base helpers;
 * only the three specific to this entity are handled here.
 */
#include "modules/administrativo/instituicao_financeira/instituicao_financeira_repository_local.h"

#include "modules/administrativo/instituicao_financeira/repositories/instituicao_financeira_schema.h"
#include "shared/sqflite/table_schema.h"

void InstituicaoFinanceiraRepositoryLocal::create(Batch& batch) const { instituicaoFinanceiraTable().create(batch); }

void InstituicaoFinanceiraRepositoryLocal::createTrigger(Batch& batch) { createInstituicaoFinanceiraTriggers(batch); }

ColumnValues InstituicaoFinanceiraRepositoryLocal::toMap(const InstituicaoFinanceiraDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    // An unset text becomes an invalid QVariant, keeping it distinct from an empty string.
    m.push_back({QStringLiteral("nome"), r.nome ? QVariant(*r.nome) : QVariant()});
    m.push_back({QStringLiteral("cnpj"), r.cnpj ? QVariant(*r.cnpj) : QVariant()});
    m.push_back({QStringLiteral("padrao"), r.padrao ? 1 : 0});
    return m;
}

InstituicaoFinanceiraDto InstituicaoFinanceiraRepositoryLocal::fromMap(const Row& row) const
{
    InstituicaoFinanceiraDto d;
    d.base = baseFromMap(row);
    d.nome = row.optText(u"nome");
    d.cnpj = row.optText(u"cnpj");
    const QVariant padrao = row.value(u"padrao");
    const int tipo = padrao.typeId();
    // Only an integer 1 reads as true, matching what toMap writes. Null, 0, 2 or the text "1" all
    // give false.
    d.padrao = (tipo == QMetaType::LongLong || tipo == QMetaType::Int) && padrao.toLongLong() == 1;
    return d;
}

std::vector<InstituicaoFinanceiraDto> InstituicaoFinanceiraRepositoryLocal::getAll(
    const QueryOptions& options, const std::function<bool(const InstituicaoFinanceiraDto&)>& test) const
{
    // Works on a copy because the options are const. Any id filter is dropped and the caller's
    // ordering is replaced by name; the other options pass through.
    QueryOptions o = options;
    o.id.reset();
    o.orderBy = QStringLiteral("nome");
    return getFull(o, test);
}

InstituicaoFinanceiraRepositoryLocal::InstituicaoFinanceiraRepositoryLocal() = default;
InstituicaoFinanceiraRepositoryLocal::~InstituicaoFinanceiraRepositoryLocal() = default;

// Explicit instantiation emits the base templates' members for this DTO in this translation unit.
template class BaseRepositoryLocal<InstituicaoFinanceiraDto>;
template class EntityRepositoryLocal<InstituicaoFinanceiraDto>;
template class SingleTableRepositoryLocal<InstituicaoFinanceiraDto>;
