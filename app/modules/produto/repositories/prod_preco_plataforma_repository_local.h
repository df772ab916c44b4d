/*
 * Connects platform prices to their product for the shared parent and child saving code: which
 * table they live in, which column points to the product and which list of the product holds them.
 */
#pragma once

#include "modules/produto/dtos/produto_dto.h"
#include "shared/repositories/child_table_repository_local.h"

extern template class BaseRepositoryLocal<ProdPrecoPlataformaDto>;
extern template class ChildTableRepositoryLocal<ProdPrecoPlataformaDto, ProdutoDto>;

// A product's own prices per platform, written with it.
class ProdPrecoPlataformaRepositoryLocal final : public ChildTableRepositoryLocal<ProdPrecoPlataformaDto, ProdutoDto> {
public:
    ProdPrecoPlataformaRepositoryLocal();
    ~ProdPrecoPlataformaRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("prod_preco_plataforma"); }
    void create(Batch& batch) const override;
    // Separate from create() because it also puts a trigger on produto.
    static void createTrigger(Batch& batch);
    // Returns a reference, not a copy, so changes made through it reach the product; it must not
    // be used after the product is gone.
    std::vector<ProdPrecoPlataformaDto>& getItens(ProdutoDto& produto) const override
    {
        return produto.precosPlataforma.items();
    }
    QString getParentIdColumnName() const override { return QStringLiteral("id_produto"); }
    ColumnValues toMap(const ProdPrecoPlataformaDto& record) const override;
    // A stored platform number outside the enumeration fails the read.
    ProdPrecoPlataformaDto fromMap(const Row& row) const override;
};
