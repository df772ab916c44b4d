/*
 * Ties the generic single-table repository to the Pix settings and its config_pix table. The
 * interface lets services depend on the repository without naming the concrete class, which
 * supplies the row mapping and the validation.
 */
#pragma once

#include "modules/administrativo/pix_config/dtos/pix_config_dto.h"
#include "shared/repositories/single_table_repository_local.h"

// Including files do not instantiate these bases implicitly; each line needs its matching
// instantiation in the .cpp.
extern template class BaseRepositoryLocal<PixConfigDto>;
extern template class EntityRepositoryLocal<PixConfigDto>;
extern template class SingleTableRepositoryLocal<PixConfigDto>;

// The PIX settings row.
class IPixConfigRepositoryLocal : public SingleTableRepositoryLocal<PixConfigDto> {};

class PixConfigRepositoryLocal final : public IPixConfigRepositoryLocal {
public:
    PixConfigRepositoryLocal();
    ~PixConfigRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("config_pix"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const PixConfigDto& record) const override;
    PixConfigDto fromMap(const Row& row) const override;
    // With either switch on, the key, the beneficiary's name (25) and city (15) are required.
    void validate(const PixConfigDto& record, bool sincronizacao) const override;
};
