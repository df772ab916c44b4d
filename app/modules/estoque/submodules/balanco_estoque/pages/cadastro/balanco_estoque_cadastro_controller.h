#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QString>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include "modules/estoque/submodules/balanco_estoque/dto/balanco_estoque_dto.h"
#include "shared/stores/observable.h"

class BalancoEstoqueItemStore;
class BalancoEstoqueStore;
class GrupoBalancoEstoqueStore;
class IBalancoEstoqueService;
class ProdutoStore;

// The count being edited, shared by the editor, its entry panel, the uncounted-products page
// and the differences page of one opening of the editor.
class BalancoEstoqueCadastroController {
public:
    using Item = std::shared_ptr<BalancoEstoqueItemStore>;

    explicit BalancoEstoqueCadastroController(std::shared_ptr<IBalancoEstoqueService> service);
    ~BalancoEstoqueCadastroController();

    // A new count until `load` gives another.
    Observable<std::shared_ptr<BalancoEstoqueStore>> balanco;
    // The count as last saved since the editor opened; what the editor closes with.
    std::shared_ptr<BalancoEstoqueStore> balancoSalvo;
    // Not observable: read when leaving.
    bool alteracoesPendentes = false;
    // Set by the item list while it is shown: scrolls it to its end.
    std::function<void()> rolarParaFim;

    Computed<bool> loading;
    Computed<std::vector<Item>> itensAdicionados;
    Computed<std::vector<std::shared_ptr<GrupoBalancoEstoqueStore>>> gruposSelecionados;
    Computed<QString> gruposDisplay;
    Computed<std::vector<Item>> itensAgrupados;
    Computed<bool> balancoAguardandoFinalizacao;
    // Each counted quantity rounded to its product's stock decimals, summed.
    Computed<double> quantidadeTotal;

    // A copy of `store` (none: a new count), and the products that can be counted, read on a
    // worker. `alteracoesPendentes` is cleared whatever happens.
    QCoro::Task<void> load(std::shared_ptr<BalancoEstoqueStore> store);
    // A new item for the product (its stock now as the stock before); the same product added
    // twice gives two items.
    void adicionarProduto(const std::shared_ptr<ProdutoStore>& produto, double qtdEstoque);
    // A never-saved item leaves the list, a saved one is marked deleted.
    void removerProduto(const BalancoEstoqueItemStore& item);
    // Saves as pending or finalises on a worker; on failure the former status comes back.
    QCoro::Task<BalancoEstoqueDto> salvarOuFinalizar(bool finalizar);
    // Soft-deletes the stored count; the record, with its deletion time, is what the editor
    // closes with.
    QCoro::Task<BalancoEstoqueDto> excluir();
    std::vector<ProdutoDto> getSuggestions(const QString& texto) const;
    // Products with stock left out of the count (of its groups); never for a finalised count.
    // Asked each time: the service's list is not observable.
    bool existeProdutosSemContagem() const;

    // What the count's pages share of the service.
    std::shared_ptr<IBalancoEstoqueService> service() const { return service_; }
    // Group ids of the count and product ids of its live items (blank ids left out).
    QStringList idsGrupos() const;
    QStringList idsProdutosContados() const;
    QString toString() const;

    // The group checklist ("./selecionar" of this module): the count's groups preselected; a
    // confirmed choice replaces them by its ticked groups (every group ticked: none, meaning all).
    using Abrir = std::function<QCoro::Task<QVariant>(const QString& rota, const QVariantMap& argumentos)>;
    QCoro::Task<void> carregarGrupos(Abrir abrir);
    static const QString kTextoGrupos;

private:
    std::shared_ptr<IBalancoEstoqueService> service_;
    Observable<bool> loading_{false};
};
