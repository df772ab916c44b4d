#pragma once

#include "modules/produto/dtos/produto_dto.h"
#include "shared/repositories/child_table_repository_local.h"

extern template class BaseRepositoryLocal<ProdCodBarrasDto>;
extern template class ChildTableRepositoryLocal<ProdCodBarrasDto, ProdutoDto>;

// The barcodes of a product, written with it. They are read only inside the product query.
class ProdCodBarrasRepositoryLocal final : public ChildTableRepositoryLocal<ProdCodBarrasDto, ProdutoDto> {
public:
    ProdCodBarrasRepositoryLocal();
    ~ProdCodBarrasRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("prod_cod_barras"); }
    void create(Batch& batch) const override;
    static void createTrigger(Batch& batch);
    std::vector<ProdCodBarrasDto>& getItens(ProdutoDto& produto) const override { return produto.codigosBarras.items(); }
    QString getParentIdColumnName() const override { return QStringLiteral("id_produto"); }
    ColumnValues toMap(const ProdCodBarrasDto& record) const override;
    // Not read on their own: the product query brings them.
    ProdCodBarrasDto fromMap(const Row& row) const override;
};
