#pragma once

#include "modules/administrativo/config_conta_digital/dtos/conta_digital_config_dto.h"
#include "shared/repositories/single_table_repository_local.h"

extern template class BaseRepositoryLocal<ContaDigitalConfigDto>;
extern template class EntityRepositoryLocal<ContaDigitalConfigDto>;
extern template class SingleTableRepositoryLocal<ContaDigitalConfigDto>;

// The digital-account settings row. The token is written encrypted with the installation's key
// and read back plain, so records never carry the stored form.
class IContaDigitalConfigRepositoryLocal : public SingleTableRepositoryLocal<ContaDigitalConfigDto> {};

class ContaDigitalConfigRepositoryLocal final : public IContaDigitalConfigRepositoryLocal {
public:
    ContaDigitalConfigRepositoryLocal();
    ~ContaDigitalConfigRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("config_conta_digital"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const ContaDigitalConfigDto& record) const override;
    ContaDigitalConfigDto fromMap(const Row& row) const override;
    // An enabled account needs its token.
    void validate(const ContaDigitalConfigDto& record, bool sincronizacao) const override;
};

namespace ContaDigitalConfigLeitura {
// Whether the stored account is enabled (no row: false); the dashboard's card asks this.
bool habilitada();
// The stored token, plain; empty without a row.
QString token();
}  // namespace ContaDigitalConfigLeitura
