/*
 * Turns table-number records into database rows and back, and emits the one compiled copy of the
 * repository templates for them; whatever toMap writes, fromMap must be able to read under the
 * same column names.
 */
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/repositories/mesa_config_repository_local.h"

#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/repositories/mesa_config_schema.h"
#include "shared/sqflite/table_schema.h"

void MesaConfigRepositoryLocal::create(Batch& batch) const { mesaConfigTable().create(batch); }

ColumnValues MesaConfigRepositoryLocal::toMap(const MesaConfigDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("numero"), r.numero});
    m.push_back({QStringLiteral("bloqueada"), r.bloqueada ? 1 : 0});
    m.push_back({QStringLiteral("versao"), r.versao});
    return m;
}

MesaConfigDto MesaConfigRepositoryLocal::fromMap(const Row& row) const
{
    // Only a stored 1 reads as blocked: null, 0 or 2 all give false, matching the 1 or 0 that
    // toMap writes.
    return MesaConfigDto(baseFromMap(row), row.integer(u"numero"), !row.isNull(u"bloqueada") && row.integer(u"bloqueada") == 1,
                         row.integer(u"versao"));
}

MesaConfigRepositoryLocal::MesaConfigRepositoryLocal() = default;
MesaConfigRepositoryLocal::~MesaConfigRepositoryLocal() = default;

template class BaseRepositoryLocal<MesaConfigDto>;
template class EntityRepositoryLocal<MesaConfigDto>;
template class SingleTableRepositoryLocal<MesaConfigDto>;
template class NumeroConfigRepositoryLocal<MesaConfigDto>;
