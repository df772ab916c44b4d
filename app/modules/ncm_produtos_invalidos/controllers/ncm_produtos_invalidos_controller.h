#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "shared/stores/observable.h"

class INcmConfigService;
class ProdutoAlteracaoNcmStore;

// The products whose NCM is missing or unknown to the NCM table, and the new codes given to
// them until they are saved. Both lists hold the same stores.
class NcmProdutosInvalidosController {
public:
    using Store = std::shared_ptr<ProdutoAlteracaoNcmStore>;

    explicit NcmProdutosInvalidosController(std::shared_ptr<INcmConfigService> service);

    Observable<std::optional<QString>> searchValue;
    Observable<std::vector<Store>> produtosDisplayed;
    Observable<bool> loading{false};
    const std::vector<Store>& produtos() const { return produtos_.value(); }
    // Some loaded product has a code not yet saved.
    bool changed() const;

    QCoro::Task<void> load();
    void search(const std::optional<QString>& text);
    // Gives the code to every selected product, shown or not; a blank code does nothing.
    void alterarNcmProdutosSelecionados(const std::optional<QString>& codigo);
    // Saves the changed products; on failure nothing is marked saved.
    QCoro::Task<void> salvar();

    static void ordenar(std::vector<Store>& lista);

private:
    std::shared_ptr<INcmConfigService> service_;
    Observable<std::vector<Store>> produtos_;
};
