#pragma once

#include <memory>

#include "modules/pesavio/dtos/pesavio_dtos.h"
#include "shared/repositories/child_table_repository_local.h"
#include "shared/repositories/parent_table_repository_local.h"

class PesavioEncrypterAes;

extern template class BaseRepositoryLocal<PesavioProdutoDto>;
extern template class ChildTableRepositoryLocal<PesavioProdutoDto, PesavioConfigDto>;

// The products of the weighing app's settings row; only ever soft-deleted.
class PesavioProdutoRepositoryLocal : public ChildTableRepositoryLocal<PesavioProdutoDto, PesavioConfigDto> {
public:
    PesavioProdutoRepositoryLocal();
    ~PesavioProdutoRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("pesavio_produto"); }
    QString getParentIdColumnName() const override { return QStringLiteral("id_config_pesavio"); }
    std::vector<PesavioProdutoDto>& getItens(PesavioConfigDto& parent) const override { return parent.produtos; }
    void create(Batch& batch) const override;
    ColumnValues toMap(const PesavioProdutoDto& record) const override;
    // A row of the table, with `descricao_produto` when the query joined it.
    PesavioProdutoDto fromMap(const Row& row) const override;
    // A row of the settings query: the product's columns under their prefixed names.
    PesavioProdutoDto fromConfigMap(const Row& row) const;
};

extern template class BaseRepositoryLocal<PesavioConfigDto>;
extern template class EntityRepositoryLocal<PesavioConfigDto>;
extern template class ParentTableRepositoryLocal<PesavioConfigDto>;

// The weighing app's settings row with its products. The column holds the password encrypted as
// the app reads it, the record the clear text; a stored text that does not decrypt fails the read.
class PesavioConfigRepositoryLocal : public ParentTableRepositoryLocal<PesavioConfigDto> {
public:
    ~PesavioConfigRepositoryLocal() override;
    // The installation's key when none is given.
    explicit PesavioConfigRepositoryLocal(std::shared_ptr<const PesavioEncrypterAes> encrypter = nullptr,
                                          std::shared_ptr<PesavioProdutoRepositoryLocal> produtos = nullptr);

    QString getTableName() const override { return QStringLiteral("config_pesavio"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const PesavioConfigDto& record) const override;
    // The settings columns alone: the product list comes back empty.
    PesavioConfigDto fromMap(const Row& row) const override;

    // One statement: the settings rows joined with every product row (deleted ones too) and the
    // products' descriptions, folded by key. `limit`, `offset` and `orderBy` are not applied:
    // they would cut product rows, and there is one settings row.
    std::vector<PesavioConfigDto> getFull(const QueryOptions& options = {},
                                          const std::function<bool(const PesavioConfigDto&)>& test = {}) const override;

    const PesavioProdutoRepositoryLocal& produtos() const { return *produtos_; }

private:
    const PesavioEncrypterAes& encrypter() const;
    mutable std::shared_ptr<const PesavioEncrypterAes> encrypter_;
    std::shared_ptr<PesavioProdutoRepositoryLocal> produtos_;
};
using IPesavioConfigRepositoryLocal = PesavioConfigRepositoryLocal;
