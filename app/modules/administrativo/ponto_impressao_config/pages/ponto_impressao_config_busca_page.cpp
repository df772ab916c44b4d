/*
 * Shows print points in the generic list, for management or for picking one. The base list holds
 * the rows and drives the controller; the code here turns one point into a tile, a leading letter
 * and an enabled state, each worked out from that point alone.
 */
#include "modules/administrativo/ponto_impressao_config/pages/ponto_impressao_config_busca_page.h"

#include "modules/administrativo/ponto_impressao_config/controllers/ponto_impressao_config_busca_controller.h"

namespace {
DefaultListOptions opcoesBusca(bool selecao)
{
    DefaultListOptions o;
    o.searchBarAutoSelected = selecao;
    return o;
}
}  // namespace

PontoImpressaoConfigBuscaPage::PontoImpressaoConfigBuscaPage(std::shared_ptr<PontoImpressaoConfigBuscaController> controller,
                                                             bool selecao)
    : DefaultList<PontoImpressaoConfigDto>(
          std::move(controller),
          [](const PontoImpressaoConfigDto& p) { return DefaultListItem<PontoImpressaoConfigDto>{tile(p), p, {}}; }, selecao,
          QStringLiteral("Pontos de impressão"), opcoesBusca(selecao))
{
    setObjectName(QStringLiteral("PontoImpressaoConfigBuscaPage"));
}

ListTile PontoImpressaoConfigBuscaPage::tile(const PontoImpressaoConfigDto& p)
{
    ListTile t;
    const QString nome = p.descricao.value_or(QString());
    t.title = nome;
    // The address shows while printing is on, so a point that works just through the kitchen
    // display has a title and no subtitle.
    if (p.impressaoHabilitada)
        t.subtitle = QStringLiteral("Servidor: ") + p.servidor.value_or(QString()) + QLatin1Char(':') + p.porta.value_or(QString());
    return t;
}

QString PontoImpressaoConfigBuscaPage::letra(const PontoImpressaoConfigDto& p)
{
    const QString nome = p.descricao.value_or(QString());
    return nome.isEmpty() ? QStringLiteral("") : nome.left(1);
}

bool PontoImpressaoConfigBuscaPage::habilitado(const PontoImpressaoConfigDto& p)
{
    // Printing off, display on and no link id gives false.
    return p.impressaoHabilitada || (p.monitorKdsHabilitado && p.monitorKdsIdVinculacao.has_value());
}
