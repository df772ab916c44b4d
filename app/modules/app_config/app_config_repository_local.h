#pragma once

#include "modules/administrativo/ncm_config/fonte_ncm_registro.h"
#include "modules/app_config/app_config_schema.h"
#include "shared/repositories/single_table_repository_local.h"

extern template class BaseRepositoryLocal<AppConfigDto>;
extern template class EntityRepositoryLocal<AppConfigDto>;
extern template class SingleTableRepositoryLocal<AppConfigDto>;

class AppConfigRepositoryLocal : public SingleTableRepositoryLocal<AppConfigDto> {
public:
    AppConfigRepositoryLocal();
    ~AppConfigRepositoryLocal() override;
    const schema::Bound<AppConfigDto>* boundTable() const override { return &AppConfigSchema::table(); }
    // A row written without a creation time gets the current one.
    ColumnValues toMap(const AppConfigDto& record) const override;
    // The theme applies only when all six of its columns are filled.
    AppConfigDto fromMap(const Row& row) const override;
    void saveExibirProdutosPDVEmGrid(bool value);
};
using IAppConfigRepository = AppConfigRepositoryLocal;

extern template class BaseRepositoryLocal<AppConfigDefaultUfDto>;
extern template class EntityRepositoryLocal<AppConfigDefaultUfDto>;
extern template class SingleTableRepositoryLocal<AppConfigDefaultUfDto>;

class AppConfigDefaultUfRepositoryLocal : public SingleTableRepositoryLocal<AppConfigDefaultUfDto> {
public:
    AppConfigDefaultUfRepositoryLocal();
    ~AppConfigDefaultUfRepositoryLocal() override;
    const schema::Bound<AppConfigDefaultUfDto>* boundTable() const override { return &AppConfigDefaultUfSchema::table(); }
};
using IAppConfigDefaultUfRepositoryLocal = AppConfigDefaultUfRepositoryLocal;

// Keeps the IBPTax source text in the settings row, inside the NCM load's transaction.
class AppConfigFonteNcm : public IFonteNcmRegistro {
public:
    void salvarFonteNcm(const QString& fonteNcm, Transaction& txn) override;
};
