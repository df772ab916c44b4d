#pragma once

#include <memory>

#include <QMetaType>

#include "modules/produto/dtos/prod_ajuste_estoque_dto.h"
#include "shared/repositories/single_table_repository_local.h"

extern template class BaseRepositoryLocal<ProdAjusteEstoqueDto>;
extern template class EntityRepositoryLocal<ProdAjusteEstoqueDto>;
extern template class SingleTableRepositoryLocal<ProdAjusteEstoqueDto>;

// Stock adjustments. Inserting one (or changing its quantity) moves the product's stock by
// trigger; deleting one moves nothing: it is undone by inserting its reverse.
class IProdAjusteEstoqueRepositoryLocal : public SingleTableRepositoryLocal<ProdAjusteEstoqueDto> {};

class ProdAjusteEstoqueRepositoryLocal final : public IProdAjusteEstoqueRepositoryLocal {
public:
    ProdAjusteEstoqueRepositoryLocal();
    ~ProdAjusteEstoqueRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("prod_ajuste_estoque"); }
    void create(Batch& batch) const override;
    static void createTriggers(Batch& batch);
    ColumnValues toMap(const ProdAjusteEstoqueDto& record) const override;
    ProdAjusteEstoqueDto fromMap(const Row& row) const override;
};

// Builds adjustments.
struct ProdutoAjusteEstoqueFactory {
    // The reverse of a stored adjustment, as a new one (fresh id, no times).
    static ProdAjusteEstoqueDto criarDesajuste(const ProdAjusteEstoqueDto& ajuste);
};
