#pragma once

#include "modules/administrativo/nfe_config/nfe_config_dto.h"
#include "shared/repositories/single_table_repository_local.h"

// The config_nfe row; only the columns of NfeConfigDto are written, the others keep their value.
class NfeConfigRepositoryLocal final : public SingleTableRepositoryLocal<NfeConfigDto> {
public:
    QString getTableName() const override { return QStringLiteral("config_nfe"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const NfeConfigDto& record) const override;
    NfeConfigDto fromMap(const Row& row) const override;
};
