/*
 * Separates the type that callers ask the injector for from the concrete class that names the
 * table and converts its rows. Services depend on the first, so another implementation can be
 * bound without touching them.
 */
#pragma once

#include "modules/pesavio/dtos/pesavio_dtos.h"
#include "shared/repositories/single_table_repository_local.h"

// Keeps including units from instantiating these templates again; the .cpp holds the matching
// definitions.
extern template class BaseRepositoryLocal<PesavioVinculacaoDto>;
extern template class EntityRepositoryLocal<PesavioVinculacaoDto>;
extern template class SingleTableRepositoryLocal<PesavioVinculacaoDto>;

// The linked automatic-weighing devices.
class IPesavioVinculacaoRepositoryLocal : public SingleTableRepositoryLocal<PesavioVinculacaoDto> {};

class PesavioVinculacaoRepositoryLocal final : public IPesavioVinculacaoRepositoryLocal {
public:
    PesavioVinculacaoRepositoryLocal();
    ~PesavioVinculacaoRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("pesavio_vinculacao"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const PesavioVinculacaoDto& record) const override;
    PesavioVinculacaoDto fromMap(const Row& row) const override;
};
