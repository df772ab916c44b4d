/*
 * Builds the list screen of the stored number voids: a generic list, backed by the given
 * controller, turns each record into a row through the controller's tile function.
 */
#include "modules/nota_fiscal_inutilizacao/pages/nota_fiscal_inutilizacao_busca_page.h"

#include "modules/nota_fiscal_inutilizacao/controllers/nota_fiscal_inutilizacao_busca_controller.h"

namespace nota_fiscal_inutilizacao_pages {

QWidget* lista(std::shared_ptr<NotaFiscalInutilizacaoBuscaController> controller)
{
    DefaultListOptions o;
    o.useSearch = false;
    // No parent is passed here, so the caller has to place the returned page.
    auto* page = new DefaultList<NotaFiscalInutilizacaoDto>(
        std::move(controller),
        [](const NotaFiscalInutilizacaoDto& r) {
            return DefaultListItem<NotaFiscalInutilizacaoDto>{NotaFiscalInutilizacaoBuscaController::tile(r), r, {}};
        },
        false, QStringLiteral("Inutilização de nota fiscal"), o);
    page->setObjectName(QStringLiteral("notaFiscalInutilizacaoBuscaPage"));
    return page;
}

}  // namespace nota_fiscal_inutilizacao_pages
