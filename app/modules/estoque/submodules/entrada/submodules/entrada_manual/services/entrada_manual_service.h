#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QList>
#include <QStringList>

#include "modules/estoque/submodules/entrada/dtos/entrada_dto.h"
#include "modules/produto/dtos/produto_dto.h"
#include "modules/produto/utils/filter_produto_by_text.h"

class EntradaItemStore;
class EntradaStore;
class IEntradaRepositoryLocal;
class IEntradaSincService;
class IProdAjusteEstoqueRepositoryLocal;
class ProdutoRepositoryLocal;

// Manual stock entries: the product list the item search works on, the items of the entry
// being composed, and the stored manual entries (listed, loaded, deleted with their stock).
class IEntradaManualService {
public:
    virtual ~IEntradaManualService() = default;
    // Every live product with its satellites, kept for the searches.
    virtual void carregarProdutos() = 0;
    // A copy of the loaded list; asking before the load is an error.
    virtual QList<ProdutoDto> produtos() const = 0;
    virtual QList<ProdutoDto> getProdutosByText(const QString& texto) const = 0;
    // A product registered meanwhile joins the searches without a reload.
    virtual void adicionarNovoProduto(const ProdutoDto& produto) = 0;
    virtual void adicionarItemEntrada(EntradaStore& entrada, double precoCusto, const ProdutoDto& produto, double quantidade) const = 0;
    virtual void removerItemEntrada(EntradaStore& entrada, const EntradaItemStore& item) const = 0;
    virtual std::vector<EntradaSimpleDto> getEntradasManuais(const std::optional<QDateTime>& dataInicial,
                                                             const std::optional<QDateTime>& dataFinal,
                                                             const std::optional<QString>& idFornecedor) const = 0;
    // Deleted entries included.
    virtual std::optional<EntradaDto> getById(const QString& id) const = 0;
    // Soft-deletes the entry and its items and reverses its stock; with the centralised base
    // active the server is asked first. Blocking: never on the UI thread with the base active.
    virtual void deleteEntrada(const EntradaDto& entrada) const = 0;
};

class EntradaManualService final : public IEntradaManualService {
public:
    using Clock = std::function<QDateTime()>;

    EntradaManualService(std::shared_ptr<IEntradaRepositoryLocal> entradas, std::shared_ptr<ProdutoRepositoryLocal> produtos,
                         std::shared_ptr<IProdAjusteEstoqueRepositoryLocal> ajustes, std::shared_ptr<IEntradaSincService> sinc,
                         Clock agora = {});
    ~EntradaManualService() override;

    void carregarProdutos() override;
    QList<ProdutoDto> produtos() const override;
    QList<ProdutoDto> getProdutosByText(const QString& texto) const override;
    void adicionarNovoProduto(const ProdutoDto& produto) override;
    void adicionarItemEntrada(EntradaStore& entrada, double precoCusto, const ProdutoDto& produto, double quantidade) const override;
    void removerItemEntrada(EntradaStore& entrada, const EntradaItemStore& item) const override;
    std::vector<EntradaSimpleDto> getEntradasManuais(const std::optional<QDateTime>& dataInicial,
                                                     const std::optional<QDateTime>& dataFinal,
                                                     const std::optional<QString>& idFornecedor) const override;
    std::optional<EntradaDto> getById(const QString& id) const override;
    void deleteEntrada(const EntradaDto& entrada) const override;

private:
    const QList<ProdutoDto>& carregados() const;

    std::shared_ptr<IEntradaRepositoryLocal> entradas_;
    std::shared_ptr<ProdutoRepositoryLocal> produtosRepository_;
    std::shared_ptr<IProdAjusteEstoqueRepositoryLocal> ajustes_;
    std::shared_ptr<IEntradaSincService> sinc_;
    Clock agora_;
    std::optional<QList<ProdutoDto>> produtos_;
    // Folded descriptions and barcodes, built once per load: a keystroke only compares.
    FilterProdutoByText::Indice indice_;
};
