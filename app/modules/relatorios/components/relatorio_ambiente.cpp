/*
 * Gives the report screens their shared wiring: functions that read services from the injector,
 * and the opening of a page on its period. Each service getter checks the bindings first and
 * returns an empty function when something is unbound, so a caller must test the function before
 * calling it. aberturaDashboard turns route arguments into a preset and a flag, which abrirPeriodo
 * then takes to set the period and start the filtering.
 */
#include "modules/relatorios/components/relatorio_ambiente.h"

#include <QPointer>

#include "modules/administrativo/base_centralizada/components/dispositivo_busca_widget_controller.h"
#include "modules/administrativo/base_centralizada/services/i_dispositivo_cliente_service.h"
#include "modules/administrativo/base_centralizada/stores/base_centralizada_store.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/relatorios/components/relatorio_frame.h"
#include "shared/components/filtros/filtro_periodo_controller.h"
#include "shared/module/injector.h"

namespace RelatorioAmbiente {

// The closure shares ownership of the service and asks it again at each call, so nothing is cached
// here.
std::function<std::optional<DadosEmpresaDto>()> dadosEmpresa(Injector& i)
{
    if (!i.isBound<IDadosEmpresaService>()) return {};
    std::shared_ptr<IDadosEmpresaService> s = i.get<IDadosEmpresaService>();
    return [s] { return s->getFirst(); };
}

std::function<ConfigComprovantesDto()> configComprovantes(Injector& i)
{
    if (!i.isBound<IConfigComprovantesService>()) return {};
    std::shared_ptr<IConfigComprovantesService> s = i.get<IConfigComprovantesService>();
    return [s] { return s->getConfig(); };
}

std::function<std::shared_ptr<DispositivoBuscaWidgetController>()> dispositivo(Injector& i)
{
    if (!i.isBound<BaseCentralizadaStore>() || !i.isBound<IDispositivoClienteService>()) return {};
    // Only the address is kept, so the injector must outlive the returned function.
    Injector* inj = &i;
    return [inj] { return std::make_shared<DispositivoBuscaWidgetController>(*inj); };
}

std::optional<QDateTime> fimDoPeriodo(const FiltroPeriodoController& periodo)
{
    const std::optional<QDateTime> fim = periodo.fimExclusivo();
    // An exclusive end of 11 May 00:00:00.000 becomes 10 May 23:59:59.999; an open period stays
    // without an end.
    return fim ? std::optional<QDateTime>(fim->addMSecs(-1)) : std::nullopt;
}

AberturaDashboard aberturaDashboard(const QVariantMap& argumentos)
{
    AberturaDashboard a;
    const QVariant v = argumentos.value(QStringLiteral("filtro_periodo"));
    // A missing or null argument leaves the preset empty, which abrirPeriodo takes as today.
    if (v.isValid() && !v.isNull()) a.filtroPeriodo = v.toInt();
    // One flag per opening: the filtering it asked for runs once.
    auto aberto = std::make_shared<bool>(argumentos.value(QLatin1String(kArgAbertoPeloDashboard)).toBool());
    // Both closures hold the same flag, so copies of the struct see it cleared together.
    a.aberto = [aberto] { return *aberto; };
    a.limpar = [aberto] { *aberto = false; };
    return a;
}

void abrirPeriodo(RelatorioFrame& frame, FiltroPeriodoController& periodo, std::optional<int> filtroPeriodo,
                  const std::function<bool()>& abertoPeloDashboard, std::function<void()> limpar, QWidget* pagina,
                  std::function<QCoro::Task<void>()> filtrar)
{
    if (!filtroPeriodo) {
        periodo.setHoje();
        return;
    }
    if (*filtroPeriodo >= 0 && *filtroPeriodo <= 5) periodo.setPreset(*filtroPeriodo);
    if (!abertoPeloDashboard || !abertoPeloDashboard()) return;
    frame.abrirFiltrosAoMostrar = false;
    // Everything goes in as parameters because the lambda object dies at the end of this
    // statement, while parameters live on in the coroutine frame.
    detach([](QPointer<QWidget> pagina, std::function<void()> limpar, std::function<QCoro::Task<void>()> filtrar) -> QCoro::Task<void> {
        if (!pagina) co_return;
        QCoro::Task<void> t = filtrar();
        co_await std::move(t);
        if (limpar) limpar();
    }(pagina, std::move(limpar), std::move(filtrar)));
}

}  // namespace RelatorioAmbiente
