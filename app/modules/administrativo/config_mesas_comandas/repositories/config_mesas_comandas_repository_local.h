/*
 * Declares the repository of the settings row, which supplies the table name, the creation step
 * and both mapping directions to the generic single-table base that does the rest.
 */
#pragma once

#include "modules/administrativo/config_mesas_comandas/dtos/config_mesas_comandas_dto.h"
#include "shared/repositories/single_table_repository_local.h"

// Stops each including file from instantiating these bases itself; the one copy is emitted by the
// matching .cpp, so the two lists must stay the same.
extern template class BaseRepositoryLocal<ConfigMesasComandasDto>;
extern template class EntityRepositoryLocal<ConfigMesasComandasDto>;
extern template class SingleTableRepositoryLocal<ConfigMesasComandasDto>;

// The single settings row. Lenient reads: an unknown kind is tables, a null limit 0.
class ConfigMesasComandasRepositoryLocal : public SingleTableRepositoryLocal<ConfigMesasComandasDto> {
public:
    ConfigMesasComandasRepositoryLocal();
    ~ConfigMesasComandasRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("config_mesas_comandas"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const ConfigMesasComandasDto& record) const override;
    ConfigMesasComandasDto fromMap(const Row& row) const override;
};
using IConfigMesasComandasRepositoryLocal = ConfigMesasComandasRepositoryLocal;
