/*
 * Declares the local repository for the device settings, a thin layer over the single-table
 * template: it supplies the table name, its creation and the row mapping.
 */
#pragma once

#include "modules/administrativo/config_dispositivo/config_dispositivo_dto.h"
#include "shared/repositories/single_table_repository_local.h"

// Stops each including file from instantiating these bases again; every line here needs its
// matching instantiation in the .cpp, or linking can fail.
extern template class BaseRepositoryLocal<ConfigDispositivoDto>;
extern template class EntityRepositoryLocal<ConfigDispositivoDto>;
extern template class SingleTableRepositoryLocal<ConfigDispositivoDto>;

// The single row of "config_dispositivo".
class ConfigDispositivoRepository : public SingleTableRepositoryLocal<ConfigDispositivoDto> {
public:
    ConfigDispositivoRepository();
    ~ConfigDispositivoRepository() override;
    QString getTableName() const override { return QStringLiteral("config_dispositivo"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const ConfigDispositivoDto& record) const override;
    ConfigDispositivoDto fromMap(const Row& row) const override;
};
using IConfigDispositivoRepository = ConfigDispositivoRepository;
