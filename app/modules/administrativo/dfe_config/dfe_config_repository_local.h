/*
 * Declares local storage for the DF-e query state, binding DfeConfigDto to the config_dfe table
 * through the shared single-table repository. The interface adds nothing of its own and exists so
 * that the service can be given another implementation.
 */
#pragma once

#include "modules/administrativo/dfe_config/dtos/dfe_config_dto.h"
#include "shared/repositories/single_table_repository_local.h"

// Leaves the instantiation to the matching source file, which spares every includer the work.
extern template class BaseRepositoryLocal<DfeConfigDto>;
extern template class EntityRepositoryLocal<DfeConfigDto>;
extern template class SingleTableRepositoryLocal<DfeConfigDto>;

class IDfeConfigRepositoryLocal : public SingleTableRepositoryLocal<DfeConfigDto> {};

class DfeConfigRepositoryLocal final : public IDfeConfigRepositoryLocal {
public:
    DfeConfigRepositoryLocal();
    ~DfeConfigRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("config_dfe"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const DfeConfigDto& record) const override;
    // The next-query time is required: a row without a readable one fails.
    DfeConfigDto fromMap(const Row& row) const override;
};
