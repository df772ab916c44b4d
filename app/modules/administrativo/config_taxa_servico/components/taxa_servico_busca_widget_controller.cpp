/*
 * Runs the fee search for a lookup field and keeps its result: the search route is opened,
 * awaited, and the chosen record goes through setTaxaServico, the same setter the field uses to
 * clear itself.
 */
#include "modules/administrativo/config_taxa_servico/components/taxa_servico_busca_widget_controller.h"

#include "shared/classes/routing.h"
#include "shared/components/busca/busca_rota.h"
#include "shared/components/busca/entidade_busca_texto.h"

void TaxaServicoBuscaWidgetController::setTaxaServico(std::optional<TaxaServicoDto> value)
{
    action([&] { taxaServico = std::move(value); });
}

QCoro::Task<void> TaxaServicoBuscaWidgetController::selecionarTaxaServico()
{
    const QVariantMap semArgumentos;
    // These segments must match the path where the fee module is mounted plus its "buscar" route,
    // which opens the list in selection mode.
    const QString path = Routing()
                             .module(QStringLiteral("configuracoes"))
                             .page(QStringLiteral("mesas_comandas_config"))
                             .page(QStringLiteral("taxa_servico"))
                             .page(QStringLiteral("buscar"))
                             .to();
    const std::optional<TaxaServicoDto> escolhido = co_await BuscaRota::selecionar<TaxaServicoDto>(path, semArgumentos);
    // Passing an empty result on would erase the earlier choice.
    if (escolhido) setTaxaServico(escolhido);
}

QString TaxaServicoBuscaWidgetController::toString() const
{
    return entidade_busca::linha("TaxaServicoBuscaWidgetController", "taxaServico", entidade_busca::nomeOu(taxaServico()));
}
