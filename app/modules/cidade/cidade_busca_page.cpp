/*
 * Builds the city list page with a name and state per row, an absent one shown as empty text, and
 * leaves loading, searching and taps to the controller.
 */
#include "modules/cidade/cidade_busca_page.h"

#include "modules/cidade/cidade_busca_controller.h"
#include "shared/components/app_bar/app_bar_widget.h"

namespace cidade_pages {

QWidget* listaCidades(std::shared_ptr<CidadeBuscaController> controller, bool modoBusca, bool podeAdicionar, const QString& pesquisa)
{
    DefaultListOptions o;
    o.searchBarAutoSelected = true;
    o.visibilityFloatActionButton = podeAdicionar;
    // Created without a parent, so the caller must place it in a window or own it.
    auto* page = new DefaultList<CidadeDto>(
        std::move(controller),
        [](const CidadeDto& c) {
            // The record travels with its row.
            return DefaultListItem<CidadeDto>{{c.descricao.value_or(QString()), c.siglaEstado.value_or(QString()), {}}, c, {}};
        },
        modoBusca, QStringLiteral("Cidades"), o);
    page->setObjectName(QStringLiteral("cidadeBuscaPage"));
    // What was typed in the field that opened the search is its first text.
    if (!pesquisa.isEmpty() && page->searchBar()) page->searchBar()->controller()->send(pesquisa);
    return page;
}

}  // namespace cidade_pages
