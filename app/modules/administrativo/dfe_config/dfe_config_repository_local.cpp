/*
 * Holds the rules for the DF-e query state, the error type of its queries and the mapping between
 * DfeConfigDto and its table row. Writing fills in a missing creation time, and reading rejects a
 * row whose numbers or next-query time can't be understood, so a damaged state is not taken for a
 * fresh one.
 */
#include "modules/administrativo/dfe_config/dfe_config_repository_local.h"

#include "modules/administrativo/dfe_config/repositories/dfe_config_schema.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/table_schema.h"
#include "shared/stores/base_store_fields.h"

DfeConfigDto DfeConfigDto::novo()
{
    DfeConfigDto d;
    d.base.id = BaseStoreFields().id;
    d.dataHoraProximaConsulta = QDateTime::currentDateTime();
    return d;
}

void DfeConfigDto::adicionarMinutosProximaConsulta() { adicionarMinutosProximaConsulta(QDateTime::currentDateTime()); }

// 60 * 60 is in seconds: called with 10:00, the next query time becomes 11:00, whatever time was
// stored before.
void DfeConfigDto::adicionarMinutosProximaConsulta(const QDateTime& agora) { dataHoraProximaConsulta = agora.addSecs(60 * 60); }

bool DfeConfigDto::podeConsultar() const { return podeConsultar(QDateTime::currentDateTime()); }

// With a stored time of 11:00:00.000, exactly that instant is still refused and one millisecond
// later is allowed.
bool DfeConfigDto::podeConsultar(const QDateTime& agora) const { return agora > dataHoraProximaConsulta; }

DFeError::DFeError(QString message, QString details) : AppException(std::move(message)), details_(std::move(details)) {}

QString DFeError::toString() const { return QStringLiteral("DFeError: ") + message() + QLatin1Char('\n') + details_; }

void DfeConfigRepositoryLocal::create(Batch& batch) const { dfeConfigTable().create(batch); }

ColumnValues DfeConfigRepositoryLocal::toMap(const DfeConfigDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    // novo() leaves the creation time empty, so it is stamped here on the way to the database. The
    // stamp goes only into the map; the caller's record keeps its empty time.
    for (auto& [coluna, valor] : m)
        if (coluna == QStringLiteral("data_hora_criado") && valor.isNull())
            valor = DbTime::toVariant(QDateTime::currentDateTime());
    m.push_back({QStringLiteral("ult_nsu"), r.ultNSU});
    m.push_back({QStringLiteral("max_nsu"), r.maxNSU});
    m.push_back({QStringLiteral("data_hora_proxima_consulta"), DbTime::toVariant(r.dataHoraProximaConsulta)});
    return m;
}

DfeConfigDto DfeConfigRepositoryLocal::fromMap(const Row& row) const
{
    DfeConfigDto d;
    d.base = baseFromMap(row);
    // Without this flag, unreadable text would convert to 0 and pass for a real NSU.
    bool ok = false;
    d.ultNSU = row.value(u"ult_nsu").toLongLong(&ok);
    if (!ok) throw AppException(QStringLiteral("Estado da consulta DF-e inválido (ult_nsu)."));
    d.maxNSU = row.value(u"max_nsu").toLongLong(&ok);
    if (!ok) throw AppException(QStringLiteral("Estado da consulta DF-e inválido (max_nsu)."));
    const std::optional<QDateTime> proxima = DbTime::fromVariant(row.value(u"data_hora_proxima_consulta"));
    // The column is NOT NULL and podeConsultar compares against this time, so both a missing and
    // an invalid one are refused.
    if (!proxima || !proxima->isValid())
        throw AppException(QStringLiteral("Estado da consulta DF-e inválido (data_hora_proxima_consulta)."));
    d.dataHoraProximaConsulta = *proxima;
    return d;
}

DfeConfigRepositoryLocal::DfeConfigRepositoryLocal() = default;
DfeConfigRepositoryLocal::~DfeConfigRepositoryLocal() = default;

// The single instantiation that the extern declarations in the header rely on; removing one breaks
// linking.
template class BaseRepositoryLocal<DfeConfigDto>;
template class EntityRepositoryLocal<DfeConfigDto>;
template class SingleTableRepositoryLocal<DfeConfigDto>;
