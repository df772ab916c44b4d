#include "modules/cidade/cidade_busca_page.h"

#include "modules/cidade/cidade_busca_controller.h"

namespace cidade_pages {

QWidget* listaCidades(std::shared_ptr<CidadeBuscaController> controller, bool modoBusca, bool podeAdicionar)
{
    DefaultListOptions o;
    o.searchBarAutoSelected = true;
    o.visibilityFloatActionButton = podeAdicionar;
    auto* page = new DefaultList<CidadeDto>(
        std::move(controller),
        [](const CidadeDto& c) {
            return DefaultListItem<CidadeDto>{{c.descricao.value_or(QString()), c.siglaEstado.value_or(QString()), {}}, c, {}};
        },
        modoBusca, QStringLiteral("Cidades"), o);
    page->setObjectName(QStringLiteral("cidadeBuscaPage"));
    return page;
}

}  // namespace cidade_pages
