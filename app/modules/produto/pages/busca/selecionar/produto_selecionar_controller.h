#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QHash>
#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/produto/pages/busca/selecionar/produto_selecionar_dto.h"
#include "shared/stores/observable.h"

class ProdutoService;

// The multi-select page's store: every listed product as a row, the rows a search shows, and
// the rows handed back on confirmation. Descriptions are folded once, at load, so a keystroke
// over tens of thousands of rows only compares texts.
class ProdutoSelecionarController {
public:
    explicit ProdutoSelecionarController(std::shared_ptr<ProdutoService> service);

    bool exibirMultissabor = false;
    std::vector<ProdutoDto> ignorados;

    Observable<bool> onChanged{false};
    Observable<bool> isLoading{false};
    Observable<std::optional<QString>> searchValue;
    ObservableList<std::shared_ptr<ProdutoSelecionarStore>> produtosDisplayed;

    // Every listed row, sorted by folded description (new quick registrations at the end).
    const ProdutoSelecionarLista& todos() const { return todos_; }

    // Fails when a preselected row is not among the listed products.
    QCoro::Task<void> load(ProdutoSelecionarLista preSelecionados);
    void search(const QString& texto);
    void filter(const std::optional<QString>& texto);
    void setOnChanged() { onChanged = true; }
    void setIsLoading(bool v) { isLoading = v; }
    void setSearchValue(const std::optional<QString>& v) { searchValue = v; }

    // A tick by the user.
    void setSelecionado(const std::shared_ptr<ProdutoSelecionarStore>& linha, bool valor);
    // "Selecionar todos": ticked when rows are shown and every one of them is ticked.
    bool todosSelecionados() const;
    void selecionarTodos(bool valor);

    // What the confirmation hands on: every row ticked or started ticked, shown or hidden by
    // the search, in list order.
    ProdutoSelecionarLista linhasConfirmadas() const;

    // The quick registration dialog, given the template; answers the stored product or none.
    std::function<QCoro::Task<std::optional<ProdutoDto>>(const ProdutoDto&)> cadastroRapido;
    // Appends the new product's row ticked at the end; true when one was added.
    QCoro::Task<bool> abrirCadastroRapido(ProdutoDto produtoBase);

private:
    struct Carga {
        ProdutoSelecionarLista linhas;
        std::vector<QString> chaves;
    };
    static Carga fetch(const std::shared_ptr<ProdutoService>& service, bool exibirMultissabor,
                       const std::vector<ProdutoDto>& ignorados);
    void indexarCodigos();
    void adicionarLinha(std::shared_ptr<ProdutoSelecionarStore> linha, QString chave);

    std::shared_ptr<ProdutoService> service_;
    ProdutoSelecionarLista todos_;
    // The folded description of each row of todos_, same position.
    std::vector<QString> chaves_;
    // Live barcode -> the rows carrying it.
    QHash<QString, std::vector<int>> porCodigo_;
};
