#pragma once

#include "modules/administrativo/fiscal/dtos/configuracao_fiscal_dto.h"
#include "shared/repositories/single_table_repository_local.h"

class IConfiguracaoFiscalRepositoryLocal : public SingleTableRepositoryLocal<ConfiguracaoFiscalDto> {};

// The config_fiscal row. A stored code outside its list fails every read of the row with the
// list's message.
class ConfiguracaoFiscalRepositoryLocal final : public IConfiguracaoFiscalRepositoryLocal {
public:
    QString getTableName() const override { return QStringLiteral("config_fiscal"); }
    void create(Batch& batch) const override;
    static void createTrigger(Batch& batch);
    ColumnValues toMap(const ConfiguracaoFiscalDto& record) const override;
    ConfiguracaoFiscalDto fromMap(const Row& row) const override;
};
