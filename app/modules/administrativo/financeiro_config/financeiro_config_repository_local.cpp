/*
 * Maps the settings record to and from its table row and takes the table definition from
 * financeiroConfigTable(). toMap() and fromMap() must name the same columns as that schema, since
 * a column is matched by its text alone.
 */
#include "modules/administrativo/financeiro_config/financeiro_config_repository_local.h"

#include "modules/administrativo/financeiro_config/repositories/financeiro_config_schema.h"
#include "shared/sqflite/table_schema.h"

void FinanceiroConfigRepositoryLocal::create(Batch& batch) const { financeiroConfigTable().create(batch); }

ColumnValues FinanceiroConfigRepositoryLocal::toMap(const FinanceiroConfigDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    // A missing type becomes a null value, which the NOT NULL column refuses; validate() rejects
    // such a record with a readable message.
    m.push_back({QStringLiteral("tipo_juros"), r.tipoJuros ? QVariant(TipoJuros::value(*r.tipoJuros)) : QVariant()});
    m.push_back({QStringLiteral("juros_percentual"), r.jurosPercentual});
    m.push_back({QStringLiteral("multa_percentual"), r.multaPercentual});
    m.push_back({QStringLiteral("carencia"), r.carencia});
    return m;
}

FinanceiroConfigDto FinanceiroConfigRepositoryLocal::fromMap(const Row& row) const
{
    FinanceiroConfigDto d;
    d.base = baseFromMap(row);
    const QVariant tipo = row.value(u"tipo_juros");
    // Null is tested first because toLongLong() turns it into 0, which would then be looked up as
    // a real code.
    d.tipoJuros = tipo.isNull() ? std::nullopt : TipoJuros::getByValue(static_cast<int>(tipo.toLongLong()));
    d.jurosPercentual = row.real(u"juros_percentual");
    d.multaPercentual = row.real(u"multa_percentual");
    d.carencia = static_cast<int>(row.integer(u"carencia"));
    return d;
}

// The flag is ignored, so local and synchronised records meet the same rule. Percentages and days
// are not checked here.
void FinanceiroConfigRepositoryLocal::validate(const FinanceiroConfigDto& r, bool) const
{
    if (!r.tipoJuros) throw AppException(QStringLiteral("Tipo de juros inválido."));
}

FinanceiroConfigRepositoryLocal::FinanceiroConfigRepositoryLocal() = default;
FinanceiroConfigRepositoryLocal::~FinanceiroConfigRepositoryLocal() = default;

// These instantiations pair with the extern declarations in the header; removing one leaves its
// members undefined at link time.
template class BaseRepositoryLocal<FinanceiroConfigDto>;
template class EntityRepositoryLocal<FinanceiroConfigDto>;
template class SingleTableRepositoryLocal<FinanceiroConfigDto>;
