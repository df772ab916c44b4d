#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/produto/stores/grupo_selecionar_store.h"
#include "shared/stores/observable.h"

class IProdGrupoService;

// The group checklist's store: every group as a row, the rows a search shows (the same row
// objects, so ticks survive a search) and what a confirmation hands back. Descriptions are folded
// once per load, so a keystroke over thousands of groups only compares texts.
class ProdGrupoSelecionarController {
public:
    explicit ProdGrupoSelecionarController(std::shared_ptr<IProdGrupoService> service);

    std::vector<ProdGrupoDto> ignorados;
    ObservableList<std::shared_ptr<GrupoSelecionarStore>> gruposDisplayed;
    Observable<std::optional<QString>> searchValue;
    Observable<bool> isLoading{false};

    // Every row, sorted (a copy).
    GrupoSelecionarLista grupos() const { return grupos_; }

    QCoro::Task<void> load(GrupoSelecionarLista preSelecionados);
    void search(const QString& texto);
    void filter(const std::optional<QString>& texto);
    void setIsLoading(bool v) { isLoading = v; }
    void setSearchValue(const std::optional<QString>& v) { searchValue = v; }

    // "Selecionar todos": ticked when rows are shown and every one is ticked; it sets the shown
    // rows only.
    bool todosSelecionados() const;
    void selecionarTodos(bool valor);
    // The shown rows that are ticked or were unticked since opening, in display order.
    GrupoSelecionarLista escolhidos() const;

    // The folded search text of a description (accents removed, lower case).
    static QString chaveBusca(const std::optional<QString>& descricao);

private:
    std::shared_ptr<IProdGrupoService> service_;
    GrupoSelecionarLista grupos_;
    // chaveBusca of each row of grupos_, same position.
    std::vector<QString> chaves_;
};
