#pragma once

#include "modules/integracoes/delivery/submodules/ifood/dtos/configuracao_ifood_dto.h"
#include "shared/repositories/single_table_repository_local.h"

extern template class BaseRepositoryLocal<ConfiguracaoIFoodDto>;
extern template class EntityRepositoryLocal<ConfiguracaoIFoodDto>;
extern template class SingleTableRepositoryLocal<ConfiguracaoIFoodDto>;

class IConfiguracaoIFoodRepositoryLocal : public SingleTableRepositoryLocal<ConfiguracaoIFoodDto> {};

// The marketplace settings row. The two tokens are stored encrypted and read back in the clear;
// a row without both is never written.
class ConfiguracaoIFoodRepositoryLocal final : public IConfiguracaoIFoodRepositoryLocal {
public:
    ConfiguracaoIFoodRepositoryLocal();
    ~ConfiguracaoIFoodRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("config_ifood"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const ConfiguracaoIFoodDto& record) const override;
    ConfiguracaoIFoodDto fromMap(const Row& row) const override;
    void validate(const ConfiguracaoIFoodDto& record, bool sincronizacao) const override;
};
