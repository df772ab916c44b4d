#include "modules/ordem_pagamento/repositories/ordem_pagamento_config_repository_local.h"

#include "modules/ordem_pagamento/repositories/ordem_pagamento_config_schema.h"
#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"
#include "shared/sqflite/table_schema.h"

void OrdemPagamentoConfigRepositoryLocal::create(Batch& batch) const { ordemPagamentoConfigTable().create(batch); }

ColumnValues OrdemPagamentoConfigRepositoryLocal::toMap(const OrdemPagamentoConfigDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("id_empresa"), r.idEmpresa});
    return m;
}

OrdemPagamentoConfigDto OrdemPagamentoConfigRepositoryLocal::fromMap(const Row& row) const
{
    OrdemPagamentoConfigDto d;
    d.base = baseFromMap(row);
    d.idEmpresa = row.integer(u"id_empresa");
    return d;
}

void OrdemPagamentoConfigPosRepository::create(Batch& batch) const { ordemPagamentoConfigPosTable().create(batch); }

ColumnValues OrdemPagamentoConfigPosRepository::toMap(const OrdemPagamentoConfigPosDto& r) const
{
    BaseDtoFields base = r.base;
    if (!base.id && !r.id.isEmpty()) base.id = r.id;
    ColumnValues m = baseToMap(base);
    m.push_back({QStringLiteral("id_pos"), r.idPos});
    m.push_back({QStringLiteral("nome"), r.nome});
    m.push_back({QStringLiteral("serial"), r.serial});
    return m;
}

OrdemPagamentoConfigPosDto OrdemPagamentoConfigPosRepository::fromMap(const Row& row) const
{
    OrdemPagamentoConfigPosDto d;
    d.base = baseFromMap(row);
    d.id = d.base.id.value_or(QString());
    d.idPos = row.integer(u"id_pos");
    d.nome = row.text(u"nome");
    d.serial = row.text(u"serial");
    return d;
}

void OrdemPagamentoConfigPosRepository::validate(const OrdemPagamentoConfigPosDto& r, bool sincronizacao) const
{
    // Rows from the centralised base are stored as they come.
    if (sincronizacao) return;
    if (r.idPos <= 0) throw AppException(QStringLiteral("O POS não tem identificador no serviço de ordens de pagamento."));
    if (r.serial.trimmed().isEmpty()) throw AppException(QStringLiteral("O POS não tem número de série."));
}

bool OrdemPagamentoConfigPosRepository::existsByIdPos(qint64 idPos, Transaction* txn) const
{
    auto shared = txn ? nullptr : SQFLiteHelper::getDb();
    Database& db = txn ? txn->db() : *shared;
    const auto rows = db.query(QStringLiteral("SELECT EXISTS(SELECT 1 FROM config_ordem_pagamento_pos "
                                              "WHERE id_pos = ? AND data_hora_deletado IS NULL) AS exists_pos"),
                               {idPos});
    return !rows.empty() && rows.front().integer(u"exists_pos") == 1;
}

std::optional<OrdemPagamentoConfigPosDto> OrdemPagamentoConfigPosRepository::getBySerial(const QString& serial) const
{
    QueryOptions o;
    o.where = QStringLiteral("serial = ?");
    o.whereArgs = {serial};
    o.limit = 1;
    std::vector<OrdemPagamentoConfigPosDto> rows = getFull(o);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

OrdemPagamentoConfigRepositoryLocal::OrdemPagamentoConfigRepositoryLocal() = default;
OrdemPagamentoConfigRepositoryLocal::~OrdemPagamentoConfigRepositoryLocal() = default;

OrdemPagamentoConfigPosRepository::OrdemPagamentoConfigPosRepository() = default;
OrdemPagamentoConfigPosRepository::~OrdemPagamentoConfigPosRepository() = default;

template class BaseRepositoryLocal<OrdemPagamentoConfigPosDto>;
template class BaseRepositoryLocal<OrdemPagamentoConfigDto>;
template class EntityRepositoryLocal<OrdemPagamentoConfigPosDto>;
template class EntityRepositoryLocal<OrdemPagamentoConfigDto>;
template class SingleTableRepositoryLocal<OrdemPagamentoConfigPosDto>;
template class SingleTableRepositoryLocal<OrdemPagamentoConfigDto>;
