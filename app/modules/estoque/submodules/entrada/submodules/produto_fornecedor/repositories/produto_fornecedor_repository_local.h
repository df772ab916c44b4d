#pragma once

#include <optional>
#include <vector>

#include "modules/estoque/submodules/entrada/submodules/produto_fornecedor/dtos/produto_fornecedor_dto.h"
#include "shared/repositories/single_table_repository_local.h"

extern template class BaseRepositoryLocal<ProdutoFornecedorDto>;
extern template class EntityRepositoryLocal<ProdutoFornecedorDto>;
extern template class SingleTableRepositoryLocal<ProdutoFornecedorDto>;

class IProdutoFornecedorRepositoryLocal : public SingleTableRepositoryLocal<ProdutoFornecedorDto> {
public:
    // The live link of exactly this supplier, product and unit (letter case matters); the one
    // created last when there are several.
    virtual std::optional<ProdutoFornecedorDto> getProdutoFornecedor(const QString& cpfCnpjFornecedor, const QString& idProduto,
                                                                     const QString& unidadeNota) const = 0;
    // Every live link of the supplier.
    virtual std::vector<ProdutoFornecedorDto> getByCnpjFornecedor(const QString& cpfCnpjFornecedor) const = 0;
};

// Supplier product links; a product's soft delete takes its live links with it (trigger).
class ProdutoFornecedorRepositoryLocal final : public IProdutoFornecedorRepositoryLocal {
public:
    ProdutoFornecedorRepositoryLocal();
    ~ProdutoFornecedorRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("produto_fornecedor"); }
    void create(Batch& batch) const override;
    static void createTrigger(Batch& batch);
    ColumnValues toMap(const ProdutoFornecedorDto& record) const override;
    ProdutoFornecedorDto fromMap(const Row& row) const override;

    std::optional<ProdutoFornecedorDto> getProdutoFornecedor(const QString& cpfCnpjFornecedor, const QString& idProduto,
                                                             const QString& unidadeNota) const override;
    std::vector<ProdutoFornecedorDto> getByCnpjFornecedor(const QString& cpfCnpjFornecedor) const override;
};
