#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "shared/stores/observable.h"

class ISincronizacaoIFoodService;
class ProdutoService;
struct ProdutoDto;

// The "Cardápio iFood" page's state: every product with its "sold on iFood" flag, the ones the
// search shows (the same records, so a tick there is a tick in the whole list), and what was
// last loaded or saved, to find the changed flags.
class CardapioIFoodController {
public:
    using Produto = std::shared_ptr<ProdutoDto>;

    CardapioIFoodController(std::shared_ptr<ProdutoService> produtos, std::shared_ptr<ISincronizacaoIFoodService> sincronizacao);
    ~CardapioIFoodController();

    // Once a tick changed anything; never reset.
    Observable<bool> onChanged{false};
    Observable<bool> isLoading{false};
    Observable<std::vector<Produto>> produtosDisplayed;
    // Bumped on every tick, so the page redraws its boxes.
    Observable<int> marcacoes{0};

    QCoro::Task<void> load();
    void filter(const std::optional<QString>& texto);
    bool setOnChanged();
    void setIsLoading(bool v) { isLoading = v; }
    void marcar(const Produto& produto, bool vendido);
    // Every shown product gets the flag; hidden ones keep theirs.
    void marcarTodos(bool vendido);
    // Ticked when something is shown and none shown is off.
    bool todosMarcados() const;
    // The products whose flag differs from the last load or save, in list order.
    std::vector<ProdutoDto> alterados() const;
    QCoro::Task<void> salvar();
    QCoro::Task<void> sincronizarProdutosIFood();

    const std::vector<Produto>& produtos() const { return produtos_; }
    // Lower case without accents, stable: the list's order.
    static void ordenar(std::vector<Produto>& lista);

private:
    void tirarRetrato();

    std::shared_ptr<ProdutoService> service_;
    std::shared_ptr<ISincronizacaoIFoodService> sincronizacao_;
    std::vector<Produto> produtos_;
    std::vector<std::pair<QString, bool>> retrato_;  // id, flag
};
