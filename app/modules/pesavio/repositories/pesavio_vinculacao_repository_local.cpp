/*
 * Moves linked-device records to and from the pesavio_vinculacao table. The columns shared by the
 * record types go through baseToMap and baseFromMap, and the two columns of its own are added by
 * name. Both are NOT NULL in the schema.
 */
#include "modules/pesavio/repositories/pesavio_vinculacao_repository_local.h"

#include "modules/pesavio/repositories/pesavio_schema.h"
#include "shared/sqflite/table_schema.h"

void PesavioVinculacaoRepositoryLocal::create(Batch& batch) const { pesavioVinculacaoTable().create(batch); }

ColumnValues PesavioVinculacaoRepositoryLocal::toMap(const PesavioVinculacaoDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("pesavio_id_vinculacao"), r.idVinculacao});
    m.push_back({QStringLiteral("nome_dispositivo"), r.nomeDispositivo});
    return m;
}

PesavioVinculacaoDto PesavioVinculacaoRepositoryLocal::fromMap(const Row& row) const
{
    PesavioVinculacaoDto d;
    d.base = baseFromMap(row);
    // This is a value of the link itself, separate from the row's own id, which is kept in base.
    d.idVinculacao = row.text(u"pesavio_id_vinculacao");
    d.nomeDispositivo = row.text(u"nome_dispositivo");
    return d;
}

PesavioVinculacaoRepositoryLocal::PesavioVinculacaoRepositoryLocal() = default;
PesavioVinculacaoRepositoryLocal::~PesavioVinculacaoRepositoryLocal() = default;

// Emits the code that the header's extern declarations promise to other units.
template class BaseRepositoryLocal<PesavioVinculacaoDto>;
template class EntityRepositoryLocal<PesavioVinculacaoDto>;
template class SingleTableRepositoryLocal<PesavioVinculacaoDto>;
