/*
 * Presents the fees in the shared list widget, pairing each record with the tile that shows it.
 * The same page serves management and selection; the constructor's flags decide which, and whether
 * the add button appears.
 */
#include "modules/administrativo/config_taxa_servico/pages/config_taxa_servico_busca_page.h"

#include "modules/administrativo/config_taxa_servico/controllers/config_taxa_servico_busca_controller.h"
#include "utilvano/extensions/double_extension.h"

namespace {
// Selection starts with the search bar selected, while the add button depends on the permission
// alone, in either mode.
DefaultListOptions opcoes(bool selecao, bool podeAdicionar)
{
    DefaultListOptions o;
    o.searchBarAutoSelected = selecao;
    o.visibilityFloatActionButton = podeAdicionar;
    return o;
}
}  // namespace

ConfigTaxaServicoBuscaPage::ConfigTaxaServicoBuscaPage(std::shared_ptr<ConfigTaxaServicoBuscaController> controller, bool selecao,
                                                       bool podeAdicionar)
    : DefaultList<TaxaServicoDto>(
          std::move(controller), [](const TaxaServicoDto& t) { return DefaultListItem<TaxaServicoDto>{tile(t), t, {}}; }, selecao,
          QStringLiteral("Taxas de serviço"), opcoes(selecao, podeAdicionar))
{
    setObjectName(QStringLiteral("ConfigTaxaServicoBuscaPage"));
}

ListTile ConfigTaxaServicoBuscaPage::tile(const TaxaServicoDto& t)
{
    ListTile tile;
    tile.title = t.nome.value_or(QString());
    QStringList linhas;
    if (t.obrigatoria) linhas << QStringLiteral("Taxa obrigatória");
    if (t.gorjeta) linhas << QStringLiteral("Gorjeta");
    // A mandatory tip gets two lines, a fee with neither flag an empty subtitle.
    tile.subtitle = linhas.join(QLatin1Char('\n'));
    // The stored number has no unit of its own: a `valor` of 10 is ten percent or ten in money
    // depending on `tipo`.
    tile.trailing = t.tipo == EnumTipoTaxaServico::percentual ? DoubleExtension::percent(t.valor) : DoubleExtension::money(t.valor);
    return tile;
}
