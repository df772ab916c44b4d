#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QStringList>

#include "modules/estoque/submodules/balanco_estoque/dto/balanco_estoque_dto.h"
#include "modules/produto/dtos/prod_ajuste_estoque_dto.h"
#include "shared/module/injector.h"

class IBalancoEstoqueRepositoryLocal;
class IBalancoEstoqueSincService;
class IProdAjusteEstoqueRepositoryLocal;
class ProdutoService;
class Transaction;

class IBalancoEstoqueService : public IDisposable {
public:
    void dispose() override {}
    // The products that can be counted (composition type normal, live), by description with
    // accents removed, upper case before lower case, none first. Runs off the UI thread.
    virtual void carregarProdutos() = 0;
    virtual std::vector<ProdutoDto> produtos() const = 0;
    virtual std::vector<ProdutoDto> getProdutosByText(const QString& texto) const = 0;
    // Of the loaded products: stock not 0, not among `idsProdutosContados`, in one of the
    // groups (no group: any).
    virtual std::vector<ProdutoDto> buscarProdutosSemContagem(const QStringList& idsGrupos, const QStringList& idsProdutosContados) const = 0;
    virtual bool existeProdutosNaoAdicionados(const QStringList& idsGrupos, const QStringList& idsProdutosContados) const = 0;
    virtual std::vector<BalancoEstoqueDto> filtrar(const std::optional<QDateTime>& inicio, const std::optional<QDateTime>& fim,
                                                   const std::vector<EnumStatusBalancoEstoque>& status) const = 0;
    // A pending count is inserted or updated with its items; a finalised one is finalised.
    virtual BalancoEstoqueDto saveOrUpdate(const BalancoEstoqueDto& balanco) = 0;
    // Soft delete of the count and its items; the lock refuses it for a finalised count.
    virtual void deleteRecord(const BalancoEstoqueDto& balanco) = 0;
};

// Finalising replaces each counted product's stock with the counted quantity through one
// adjustment per product, written in the same transaction as the count. With the centralised
// base active the server finalises first, outside any transaction, and its count and
// adjustments are then written here in one short transaction.
class BalancoEstoqueService final : public IBalancoEstoqueService {
public:
    BalancoEstoqueService(std::shared_ptr<IBalancoEstoqueRepositoryLocal> repository, std::shared_ptr<ProdutoService> produtoService,
                          std::shared_ptr<IProdAjusteEstoqueRepositoryLocal> ajustes, std::shared_ptr<IBalancoEstoqueSincService> sinc);
    ~BalancoEstoqueService() override;

    void carregarProdutos() override;
    std::vector<ProdutoDto> produtos() const override;
    std::vector<ProdutoDto> getProdutosByText(const QString& texto) const override;
    std::vector<ProdutoDto> buscarProdutosSemContagem(const QStringList& idsGrupos, const QStringList& idsProdutosContados) const override;
    bool existeProdutosNaoAdicionados(const QStringList& idsGrupos, const QStringList& idsProdutosContados) const override;
    std::vector<BalancoEstoqueDto> filtrar(const std::optional<QDateTime>& inicio, const std::optional<QDateTime>& fim,
                                           const std::vector<EnumStatusBalancoEstoque>& status) const override;
    BalancoEstoqueDto saveOrUpdate(const BalancoEstoqueDto& balanco) override;
    void deleteRecord(const BalancoEstoqueDto& balanco) override;

    // One adjustment per product of the live items: their summed counted quantity minus the
    // product's stock read now, rounded to its stock decimals. "Produto não encontrado." for a
    // product missing or deleted.
    std::vector<ProdAjusteEstoqueDto> calcularAjustes(const BalancoEstoqueDto& balanco, Transaction& txn) const;

    // Called inside the finalising transaction after every write, before the commit; the crash
    // test holds the transaction open there.
    std::function<void()> antesDoCommit;

private:
    BalancoEstoqueDto salvarPendente(BalancoEstoqueDto balanco);
    BalancoEstoqueDto finalizar(BalancoEstoqueDto balanco);

    std::shared_ptr<IBalancoEstoqueRepositoryLocal> repository_;
    std::shared_ptr<ProdutoService> produtoService_;
    std::shared_ptr<IProdAjusteEstoqueRepositoryLocal> ajustes_;
    std::shared_ptr<IBalancoEstoqueSincService> sinc_;
    // Replaced whole by each load (on a worker); readers keep the list they took.
    mutable std::mutex mutex_;
    std::shared_ptr<const QList<ProdutoDto>> produtos_ = std::make_shared<const QList<ProdutoDto>>();
};
