/*
 * Presents the delivery fees in the shared list widget by giving it a function that turns a fee
 * into a row and a set of options. The two flags received by the constructor shape those options;
 * nothing here loads, searches or reacts to a tap.
 */
#include "modules/integracoes/delivery/submodules/taxa/pages/taxa_delivery_busca_page.h"

#include "modules/integracoes/delivery/submodules/taxa/controllers/taxa_delivery_busca_controller.h"
#include "utilvano/extensions/double_extension.h"

namespace {
DefaultListOptions opcoes(bool selecao, bool podeAdicionar)
{
    DefaultListOptions o;
    o.searchBarAutoSelected = selecao;
    o.visibilityFloatActionButton = podeAdicionar;
    return o;
}
}  // namespace

// The row carries the whole fee beside its tile, not just the texts shown.
TaxaDeliveryBuscaPage::TaxaDeliveryBuscaPage(std::shared_ptr<TaxaDeliveryBuscaController> controller, bool selecao, bool podeAdicionar)
    : DefaultList<TaxaDeliveryDto>(
          std::move(controller), [](const TaxaDeliveryDto& t) { return DefaultListItem<TaxaDeliveryDto>{tile(t), t, {}}; }, selecao,
          QStringLiteral("Taxas de entrega"), opcoes(selecao, podeAdicionar))
{
    setObjectName(QStringLiteral("TaxaDeliveryBuscaPage"));
}

ListTile TaxaDeliveryBuscaPage::tile(const TaxaDeliveryDto& t)
{
    ListTile tile;
    tile.title = t.nome;
    tile.trailing = DoubleExtension::money(t.valor);
    return tile;
}
