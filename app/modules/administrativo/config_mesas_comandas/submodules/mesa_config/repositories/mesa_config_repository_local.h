/*
 * Declares the local repository for table numbers, which supplies its template base with the table
 * name, the table's creation and the row mapping.
 */
#pragma once

#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/dtos/mesa_config_dto.h"
#include "modules/administrativo/config_mesas_comandas/numero_config_repository_local.h"

// These promise that the instantiations exist elsewhere, so each needs its matching definition in
// the .cpp or linking can fail.
extern template class BaseRepositoryLocal<MesaConfigDto>;
extern template class EntityRepositoryLocal<MesaConfigDto>;
extern template class SingleTableRepositoryLocal<MesaConfigDto>;
extern template class NumeroConfigRepositoryLocal<MesaConfigDto>;

// Table numbers.
class MesaConfigRepositoryLocal : public NumeroConfigRepositoryLocal<MesaConfigDto> {
public:
    MesaConfigRepositoryLocal();
    ~MesaConfigRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("mesa_config"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const MesaConfigDto& record) const override;
    MesaConfigDto fromMap(const Row& row) const override;
};
using IMesaConfigRepositoryLocal = MesaConfigRepositoryLocal;
