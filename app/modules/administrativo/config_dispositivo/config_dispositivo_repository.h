#pragma once

#include "modules/administrativo/config_dispositivo/config_dispositivo_dto.h"
#include "shared/repositories/single_table_repository_local.h"

// The single row of "config_dispositivo".
class ConfigDispositivoRepository : public SingleTableRepositoryLocal<ConfigDispositivoDto> {
public:
    QString getTableName() const override { return QStringLiteral("config_dispositivo"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const ConfigDispositivoDto& record) const override;
    ConfigDispositivoDto fromMap(const Row& row) const override;
};
using IConfigDispositivoRepository = ConfigDispositivoRepository;
