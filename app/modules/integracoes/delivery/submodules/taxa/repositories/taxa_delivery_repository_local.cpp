/*
 * Translates fees to and from rows of their table and refuses those that may not be stored. The
 * table itself is described by the schema function, and the shared single-table base is
 * instantiated here for this type.
 */
#include "modules/integracoes/delivery/submodules/taxa/repositories/taxa_delivery_repository_local.h"

#include "modules/integracoes/delivery/submodules/taxa/repositories/taxa_delivery_schema.h"
#include "shared/sqflite/table_schema.h"

void TaxaDeliveryRepositoryLocal::create(Batch& batch) const { taxaDeliveryTable().create(batch); }

ColumnValues TaxaDeliveryRepositoryLocal::toMap(const TaxaDeliveryDto& r) const
{
    // The shared columns come first; the two names added after them must match the schema.
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("nome"), r.nome});
    m.push_back({QStringLiteral("valor"), r.valor});
    return m;
}

TaxaDeliveryDto TaxaDeliveryRepositoryLocal::fromMap(const Row& row) const
{
    TaxaDeliveryDto r;
    r.base = baseFromMap(row);
    // A null name is read as empty text, which validate would refuse.
    r.nome = row.optText(u"nome").value_or(QString());
    r.valor = row.real(u"valor");
    return r;
}

// The flag is ignored, so synchronised records meet the same checks.
void TaxaDeliveryRepositoryLocal::validate(const TaxaDeliveryDto& r, bool) const
{
    if (r.nome.trimmed().isEmpty()) throw AppException(QStringLiteral("Informe o nome para a taxa."));
    // NaN is no amount either.
    if (!(r.valor >= 0)) throw AppException(QStringLiteral("O valor da taxa deve ser maior ou igual a zero."));
}

TaxaDeliveryRepositoryLocal::TaxaDeliveryRepositoryLocal() = default;
TaxaDeliveryRepositoryLocal::~TaxaDeliveryRepositoryLocal() = default;

// These match the extern declarations in the header.
template class BaseRepositoryLocal<TaxaDeliveryDto>;
template class EntityRepositoryLocal<TaxaDeliveryDto>;
template class SingleTableRepositoryLocal<TaxaDeliveryDto>;
