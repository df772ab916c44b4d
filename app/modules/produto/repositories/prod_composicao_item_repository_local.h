#pragma once

#include <memory>
#include <optional>

#include <QStringList>

#include "modules/produto/dtos/prod_multissabor_dto.h"
#include "shared/repositories/single_table_repository_local.h"

class ProdutoRepositoryLocal;

extern template class BaseRepositoryLocal<ProdComposicaoItemDto>;
extern template class EntityRepositoryLocal<ProdComposicaoItemDto>;
extern template class SingleTableRepositoryLocal<ProdComposicaoItemDto>;

// The flavour links of multi-flavour products. The products' triggers retire them when either
// product is deleted or the multi-flavour product becomes plain.
class ProdComposicaoItemRepositoryLocal : public SingleTableRepositoryLocal<ProdComposicaoItemDto> {
public:
    ~ProdComposicaoItemRepositoryLocal() override;
    explicit ProdComposicaoItemRepositoryLocal(std::shared_ptr<ProdutoRepositoryLocal> produtos);

    const schema::Bound<ProdComposicaoItemDto>* boundTable() const override;
    static void createTriggers(Batch& batch);

    // The live links of the product, each with its live flavour product in full, by the flavour's
    // name (case and accents ignored); links of a deleted flavour are left out.
    std::vector<ProdComposicaoItemDto> getByProdutoComposicao(const QString& idProduto, Transaction* txn = nullptr) const;
    // Every link, retired ones included, that takes the product as a flavour; the flavour is
    // none when that product is deleted or missing.
    std::vector<ProdComposicaoItemDto> getByProdutoItemComposicao(const QString& idProduto) const;

    // Every row's topping id, or only the listed links' (an empty list changes nothing).
    void removerTodosIdIFood(const std::optional<QStringList>& idsComposicoesItens = std::nullopt);
    // One update per link, in order; a failure stops there and keeps the earlier ones.
    void updateIdIFood(const std::vector<ProdComposicaoItemDto>& itens);

private:
    std::shared_ptr<ProdutoRepositoryLocal> produtos_;
};
