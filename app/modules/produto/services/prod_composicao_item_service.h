#pragma once

#include <memory>
#include <optional>

#include <QMetaType>
#include <QStringList>

#include "modules/produto/repositories/prod_composicao_item_repository_local.h"
#include "modules/produto/services/i_produto_sinc_services.h"
#include "shared/repositories/base_service.h"

// The flavour links, written through to the centralised base ("ComposicoesItens") while it is
// active; without that synchronisation service the write is refused then.
class ProdComposicaoItemService : public BaseService<ProdComposicaoItemDto> {
public:
    explicit ProdComposicaoItemService(std::shared_ptr<ProdComposicaoItemRepositoryLocal> repository,
                                       std::shared_ptr<IProdComposicaoItemSincService> sinc = nullptr);

    std::vector<ProdComposicaoItemDto> getByProdutoComposicao(const QString& idProduto) const;
    // The flavours the sale screen offers for the multi-flavour product; refuses a product
    // without any.
    std::vector<ProdComposicaoItemDto> getSaboresParaVenda(const QString& idProduto) const;
    std::vector<ProdComposicaoItemDto> getByProdutoItemComposicao(const QString& idProduto) const;

    // The stored links whose flavour is none of the current links' flavours, in stored order.
    static std::vector<ProdComposicaoItemDto> itensDaComposicaoParaRemover(const std::vector<ProdComposicaoItemDto>& atuais,
                                                                           const std::vector<ProdComposicaoItemDto>& gravados);

    // The links of one product save: the new flavours to insert and the dropped ones to retire,
    // each already answered by the centralised base when it is active. Made before the product's
    // transaction opens; a plain product retires every stored link.
    struct Gravacao {
        std::vector<RemoteSave> registros;
    };
    Gravacao prepararComposicao(const QString& idProduto, bool multissabor, const std::vector<ProdComposicaoItemDto>& atuais,
                                const std::vector<ProdComposicaoItemDto>& gravados);
    // Inside the product's transaction, after its row. Keep `gravacao` until the transaction
    // ends: a rollback gives its records back their common fields as they were.
    void gravarComposicaoInTransaction(Gravacao& gravacao, Transaction& txn);

    void removerTodosIdIFood(const std::optional<QStringList>& idsComposicoesItens = std::nullopt);
    // With the base active one patch of "IdToppingPizzaIFood", whose answer is stored here;
    // otherwise locally.
    void updateIdIFood(const std::vector<ProdComposicaoItemDto>& itens);

    ProdComposicaoItemDto onPostBaseCentralizada(const ProdComposicaoItemDto& record) override;
    ProdComposicaoItemDto onPutBaseCentralizada(const ProdComposicaoItemDto& record, Transaction* txn) override;
    std::optional<ProdComposicaoItemDto> onDeleteBaseCentralizada(const ProdComposicaoItemDto& record) override;
    void onPatchBaseCentralizada(const JsonPatchDocument& document) override;

private:
    IProdComposicaoItemSincService& sinc() const;
    std::shared_ptr<ProdComposicaoItemRepositoryLocal> links_;
    std::shared_ptr<IProdComposicaoItemSincService> sinc_;
};
