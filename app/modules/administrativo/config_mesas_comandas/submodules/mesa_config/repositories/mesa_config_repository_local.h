#pragma once

#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/dtos/mesa_config_dto.h"
#include "shared/repositories/single_table_repository_local.h"

// Table numbers, always listed by number whatever order the caller asks.
class MesaConfigRepositoryLocal : public SingleTableRepositoryLocal<MesaConfigDto> {
public:
    QString getTableName() const override { return QStringLiteral("mesa_config"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const MesaConfigDto& record) const override;
    MesaConfigDto fromMap(const Row& row) const override;
    std::vector<MesaConfigDto> getFull(const QueryOptions& options = {},
                                       const std::function<bool(const MesaConfigDto&)>& test = {}) const override;
    // The first live table with that number.
    std::optional<MesaConfigDto> getByNumero(qint64 numero) const;
};
using IMesaConfigRepositoryLocal = MesaConfigRepositoryLocal;
