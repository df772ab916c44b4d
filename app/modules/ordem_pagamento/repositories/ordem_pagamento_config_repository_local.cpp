#include "modules/ordem_pagamento/repositories/ordem_pagamento_config_repository_local.h"

#include "modules/ordem_pagamento/repositories/ordem_pagamento_config_schema.h"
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
    d.idPos = int(row.integer(u"id_pos"));
    d.nome = row.text(u"nome");
    d.serial = row.text(u"serial");
    return d;
}
