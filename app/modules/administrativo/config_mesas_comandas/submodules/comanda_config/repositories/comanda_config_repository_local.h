/*
 * Declares the tab number repository, which adds the table name, creation and row mapping to the
 * base shared by numbered entities.
 */
#pragma once

#include "modules/administrativo/config_mesas_comandas/submodules/comanda_config/dtos/comanda_config_dto.h"
#include "modules/administrativo/config_mesas_comandas/numero_config_repository_local.h"

// Keeps other files from instantiating these bases; each line needs its counterpart in the .cpp or
// linking fails.
extern template class BaseRepositoryLocal<ComandaConfigDto>;
extern template class EntityRepositoryLocal<ComandaConfigDto>;
extern template class SingleTableRepositoryLocal<ComandaConfigDto>;
extern template class NumeroConfigRepositoryLocal<ComandaConfigDto>;

// Tab numbers.
class ComandaConfigRepositoryLocal : public NumeroConfigRepositoryLocal<ComandaConfigDto> {
public:
    ComandaConfigRepositoryLocal();
    ~ComandaConfigRepositoryLocal() override;
    // Must equal the name in the table definition, or queries would miss the created table.
    QString getTableName() const override { return QStringLiteral("comanda_config"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const ComandaConfigDto& record) const override;
    ComandaConfigDto fromMap(const Row& row) const override;
};
using IComandaConfigRepositoryLocal = ComandaConfigRepositoryLocal;
