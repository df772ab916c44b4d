/*
 * Declares the store of the default tax settings as a single-table repository, with an interface
 * class between it and the shared base so that services can be given another implementation.
 */
#pragma once

#include "modules/administrativo/fiscal/dtos/configuracao_fiscal_dto.h"
#include "shared/repositories/single_table_repository_local.h"

// Stops including units from instantiating the base templates themselves; the matching definitions
// stand at the end of the .cpp.
extern template class BaseRepositoryLocal<ConfiguracaoFiscalDto>;
extern template class EntityRepositoryLocal<ConfiguracaoFiscalDto>;
extern template class SingleTableRepositoryLocal<ConfiguracaoFiscalDto>;

class IConfiguracaoFiscalRepositoryLocal : public SingleTableRepositoryLocal<ConfiguracaoFiscalDto> {};

// The config_fiscal row. A stored code outside its list fails every read of the row with the
// list's message.
class ConfiguracaoFiscalRepositoryLocal final : public IConfiguracaoFiscalRepositoryLocal {
public:
    ConfiguracaoFiscalRepositoryLocal();
    ~ConfiguracaoFiscalRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("config_fiscal"); }
    void create(Batch& batch) const override;
    static void createTrigger(Batch& batch);
    ColumnValues toMap(const ConfiguracaoFiscalDto& record) const override;
    ConfiguracaoFiscalDto fromMap(const Row& row) const override;
};
