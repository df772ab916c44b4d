#include "modules/relatorios/components/relatorio_ambiente.h"

#include "modules/administrativo/base_centralizada/services/i_dispositivo_cliente_service.h"
#include "modules/administrativo/base_centralizada/stores/base_centralizada_store.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "shared/components/busca/busca_widget_controllers.h"
#include "shared/components/filtros/filtro_periodo_controller.h"
#include "shared/module/injector.h"

namespace RelatorioAmbiente {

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
    Injector* inj = &i;
    return [inj] { return std::make_shared<DispositivoBuscaWidgetController>(*inj); };
}

std::optional<QDateTime> fimDoPeriodo(const FiltroPeriodoController& periodo)
{
    const std::optional<QDateTime> fim = periodo.fimExclusivo();
    return fim ? std::optional<QDateTime>(fim->addMSecs(-1)) : std::nullopt;
}

}  // namespace RelatorioAmbiente
