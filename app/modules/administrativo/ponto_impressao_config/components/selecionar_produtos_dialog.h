#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/produto/stores/produto_selecionar_store.h"

class QWidget;

// Chooses products by ticking them, with a search over their names. Saving hands the ticked
// rows and the preselected ones now unticked to `verificar` (false keeps the dialog open) and
// returns them; leaving returns nothing.
class SelecionarProdutosDialog {
public:
    struct Options {
        QString titulo;
        QString instrucao;
        std::vector<ProdutoDto> produtos;
        ProdutoSelecionarLista preSelecionados;
        std::function<QCoro::Task<std::optional<bool>>(ProdutoSelecionarLista)> verificar;
    };
    static QCoro::Task<std::optional<ProdutoSelecionarLista>> show(QWidget* context, Options options);
    // The rows as built when the dialog opens: every product, ticked when preselected.
    static ProdutoSelecionarLista linhasIniciais(const std::vector<ProdutoDto>& produtos, const ProdutoSelecionarLista& pre);
    // What saving returns of the rows.
    static ProdutoSelecionarLista linhasSalvas(const ProdutoSelecionarLista& linhas);
};
