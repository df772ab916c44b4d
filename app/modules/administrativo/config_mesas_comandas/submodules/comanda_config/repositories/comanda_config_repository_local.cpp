/*
 * Maps a tab number to and from its row, adding the single column numero to the base columns.
 * Table creation is delegated to the definition in the schema file, whose column name must match
 * the one used here.
 */
#include "modules/administrativo/config_mesas_comandas/submodules/comanda_config/repositories/comanda_config_repository_local.h"

#include "modules/administrativo/config_mesas_comandas/submodules/comanda_config/repositories/comanda_config_schema.h"
#include "shared/sqflite/table_schema.h"

void ComandaConfigRepositoryLocal::create(Batch& batch) const { comandaConfigTable().create(batch); }

ColumnValues ComandaConfigRepositoryLocal::toMap(const ComandaConfigDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("numero"), r.numero});
    return m;
}

ComandaConfigDto ComandaConfigRepositoryLocal::fromMap(const Row& row) const
{
    // Read without a null check, relying on the column being NOT NULL.
    return ComandaConfigDto(baseFromMap(row), row.integer(u"numero"));
}

ComandaConfigRepositoryLocal::ComandaConfigRepositoryLocal() = default;
ComandaConfigRepositoryLocal::~ComandaConfigRepositoryLocal() = default;

// Emits the code that the header's extern declarations promise, including the number-specific
// base.
template class BaseRepositoryLocal<ComandaConfigDto>;
template class EntityRepositoryLocal<ComandaConfigDto>;
template class SingleTableRepositoryLocal<ComandaConfigDto>;
template class NumeroConfigRepositoryLocal<ComandaConfigDto>;
