#pragma once

#include <memory>

#include <QMetaType>
#include <QStringList>

#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/produto/services/i_produto_sinc_services.h"
#include "shared/repositories/base_service.h"

class ProdComposicaoItemService;
class ProdGrupoService;

// Products: the queries other screens use, the bulk NCM/CEST changes and the iFood ids, written
// through to the centralised base ("produtos") while it is active. Without the synchronisation
// service an active base refuses every write: a product is never stored only here then.
class ProdutoService : public BaseService<ProdutoDto> {
public:
    explicit ProdutoService(std::shared_ptr<ProdutoRepositoryLocal> repository,
                            std::shared_ptr<IProdutoSincService> sinc = nullptr);

    std::vector<ProdutoDto> getByListIds(const QStringList& ids, Transaction* txn = nullptr) const;
    // The stock of the live products among `ids`, without the rest of their records.
    QHash<QString, ProdutoRepositoryLocal::Estoque> getEstoquesByIds(const QStringList& ids, Transaction* txn = nullptr) const
    {
        return produtos_->getEstoquesByIds(ids, txn);
    }
    std::vector<ProdutoDto> getByCodigoBarras(const QString& codigoBarras) const;
    bool existsProdutoAtivo(const QString& codigoBarras) const;
    std::vector<ProdutoDto> getProdutosTipoNormal() const;
    std::vector<ProdutoDto> getApenasProdutosComEstoque() const;
    std::vector<ProdutoDto> getProdutosVendidoCatalogo() const;
    std::vector<ProdutoDto> getProdutosExibidosNoMenuDigital() const;
    std::vector<ProdutoDto> getProdutosBalancaEtiquetadora() const;
    std::vector<ProdutoDto> getProdutosComNcmInvalido() const { return produtos_->getProdutosComNcmInvalido(); }
    std::vector<ProdutoDto> getProdutosByIdPontoImpressao(const QString& id) const { return produtos_->getProdutosByIdPontoImpressao(id); }
    std::vector<ProdutoDto> produtosConfiguradosEmOutroPontoImpressao(const QString& id) const
    {
        return produtos_->produtosConfiguradosEmOutroPontoImpressao(id);
    }
    std::vector<ProdutoDto> getMultissaboresIFood(const std::optional<QStringList>& idsProdutos = std::nullopt) const;

    // Locally one transaction for the whole list; with the base active one PATCH.
    void updateNcm(const std::vector<ProdutoDto>& produtos);
    void updateCest(const std::vector<ProdutoDto>& produtos);
    void updateIdIFood(const ProdutoDto& produto);
    // Subgroups with a pizza category none of whose multi-flavour products is sold on iFood lose
    // their seven pizza ids (their groups saved through `grupos`); their multi-flavour products
    // not sold there lose the product id and their flavour rows the topping id. With the base
    // active the base is told first (the flavour rows through `composicoes`); each step keeps
    // its own result.
    void limparIdsPizzaInutilizados(ProdGrupoService& grupos, ProdComposicaoItemService& composicoes);

    ProdutoDto onPostBaseCentralizada(const ProdutoDto& record) override;
    ProdutoDto onPutBaseCentralizada(const ProdutoDto& record, Transaction* txn) override;
    std::optional<ProdutoDto> onDeleteBaseCentralizada(const ProdutoDto& record) override;
    void onPatchBaseCentralizada(const JsonPatchDocument& document) override;

    std::shared_ptr<ProdutoRepositoryLocal> produtos() const { return produtos_; }

private:
    std::vector<ProdutoDto> consulta(const QString& where, const QVariantList& args, Transaction* txn = nullptr) const;
    void updateCodigo(const std::vector<ProdutoDto>& produtos, bool ncm);
    IProdutoSincService& sinc() const;
    std::shared_ptr<ProdutoRepositoryLocal> produtos_;
    std::shared_ptr<IProdutoSincService> sinc_;
};
