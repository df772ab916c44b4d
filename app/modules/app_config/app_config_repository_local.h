#pragma once

#include "modules/app_config/app_config_dto.h"
#include "shared/data_loader/fonte_ncm_registro.h"
#include "shared/repositories/single_table_repository_local.h"

class AppConfigRepositoryLocal : public SingleTableRepositoryLocal<AppConfigDto> {
public:
    QString getTableName() const override { return QStringLiteral("app_config"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const AppConfigDto& record) const override;
    AppConfigDto fromMap(const Row& row) const override;
    void saveExibirProdutosPDVEmGrid(bool value);
};
using IAppConfigRepository = AppConfigRepositoryLocal;

class AppConfigDefaultUfRepositoryLocal : public SingleTableRepositoryLocal<AppConfigDefaultUfDto> {
public:
    QString getTableName() const override { return QStringLiteral("app_config_default_uf"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const AppConfigDefaultUfDto& record) const override;
    AppConfigDefaultUfDto fromMap(const Row& row) const override;
};
using IAppConfigDefaultUfRepositoryLocal = AppConfigDefaultUfRepositoryLocal;

// Keeps the IBPTax source text in the settings row, inside the NCM load's transaction.
class AppConfigFonteNcm : public IFonteNcmRegistro {
public:
    void salvarFonteNcm(const QString& fonteNcm, Transaction& txn) override;
};
