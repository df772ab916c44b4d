/*
 * Maps the device settings to and from their table row. Writing and reading share the column name,
 * so a rename has to reach both and the table schema. The explicit instantiations at the end
 * supply the base template code that the header declares extern.
 */
#include "modules/administrativo/config_dispositivo/config_dispositivo_repository.h"

#include "modules/administrativo/config_dispositivo/repositories/config_dispositivo_schema.h"
#include "shared/sqflite/table_schema.h"

void ConfigDispositivoRepository::create(Batch& batch) const { configDispositivoTable().create(batch); }

ColumnValues ConfigDispositivoRepository::toMap(const ConfigDispositivoDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("manter_tela_sempre_ativa"), r.manterTelaSempreAtiva ? 1 : 0});
    return m;
}

ConfigDispositivoDto ConfigDispositivoRepository::fromMap(const Row& row) const
{
    ConfigDispositivoDto r;
    r.base = baseFromMap(row);
    // Only 1 reads as on, matching the 1 or 0 that toMap writes; any other number means off.
    r.manterTelaSempreAtiva = row.value(u"manter_tela_sempre_ativa").toInt() == 1;
    return r;
}

ConfigDispositivoRepository::ConfigDispositivoRepository() = default;
ConfigDispositivoRepository::~ConfigDispositivoRepository() = default;

template class BaseRepositoryLocal<ConfigDispositivoDto>;
template class EntityRepositoryLocal<ConfigDispositivoDto>;
template class SingleTableRepositoryLocal<ConfigDispositivoDto>;
