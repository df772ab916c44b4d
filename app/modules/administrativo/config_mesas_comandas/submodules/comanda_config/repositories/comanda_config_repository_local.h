#pragma once

#include "modules/administrativo/config_mesas_comandas/submodules/comanda_config/dtos/comanda_config_dto.h"
#include "shared/repositories/single_table_repository_local.h"

// Tab numbers, always listed by number whatever order the caller asks.
class ComandaConfigRepositoryLocal : public SingleTableRepositoryLocal<ComandaConfigDto> {
public:
    QString getTableName() const override { return QStringLiteral("comanda_config"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const ComandaConfigDto& record) const override;
    ComandaConfigDto fromMap(const Row& row) const override;
    std::vector<ComandaConfigDto> getFull(const QueryOptions& options = {},
                                          const std::function<bool(const ComandaConfigDto&)>& test = {}) const override;
    // The first live tab with that number.
    std::optional<ComandaConfigDto> getByNumero(qint64 numero) const;
};
using IComandaConfigRepositoryLocal = ComandaConfigRepositoryLocal;
