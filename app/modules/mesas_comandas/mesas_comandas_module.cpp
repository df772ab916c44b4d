#include "modules/mesas_comandas/mesas_comandas_module.h"

#include "modules/integracoes/delivery/controllers/integracoes_pedido_error_controller.h"
#include "modules/integracoes/delivery/pages/components/pedidos_com_erro_dialog.h"
#include "modules/integracoes/delivery/submodules/catalogo_online/services/pedido_catalogo_online_service.h"
#include "modules/integracoes/delivery/submodules/integracoes_pedido_error/repositories/integracoes_pedido_error_repository_local.h"
#include "modules/administrativo/config_mesas_comandas/config_mesas_comandas_atual.h"
#include "modules/operador/sessao_operador.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/config_mesas_comandas/submodules/comanda_config/services/comanda_config_service.h"
#include "modules/mesas_comandas/controllers/mesas_comandas_controller.h"
#include "modules/mesas_comandas/mesas_comandas_bindings.h"
#include "modules/mesas_comandas/pages/mesas_comandas_page.h"
#include "modules/mesas_comandas/services/mesa_comanda_service.h"
#include "modules/mesas_comandas/submodules/finalizar_atendimentos/finalizar_atendimentos_module.h"
#include "modules/pdv/pdv_module.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/services/venda_atendimento_service.h"
#include "shared/comprovante/i_comprovante_service.h"
#include "shared/module/injector.h"
#include "shared/module/router.h"

namespace {

template <typename I>
std::shared_ptr<I> seLigadoMesas(Injector& inj)
{
    return inj.isBound<I>() ? inj.get<I>() : nullptr;
}

}  // namespace

void MesasComandasModule::binds(Injector& i)
{
    // The bill closing saves the sale: this module has its own sale service unless one is bound.
    if (!i.isBound<IVendaService>())
        i.bindLazySingleton<IVendaService>([](Injector& inj) -> std::shared_ptr<IVendaService> { return PdvModule::criarVendaService(inj); });
    bindMesaComandaService(i);
    i.bindLazySingleton<MesasComandasController>([](Injector& inj) {
        MesasComandasController::Dependencias d;
        d.service = inj.get<IMesaComandaService>();
        d.vendaAtendimentoService = seLigadoMesas<IVendaAtendimentoService>(inj);
        d.comandaConfigService = seLigadoMesas<IComandaConfigService>(inj);
        d.comprovantes = seLigadoMesas<IComprovanteService>(inj);
        d.configComprovantes = seLigadoMesas<IConfigComprovantesService>(inj);
        // The digital menu's failed orders, counted on the tables screen.
        if (auto erros = seLigadoMesas<IIntegracoesPedidoErrorRepositoryLocal>(inj))
            d.contarPedidosComErro = [erros] { return erros->contar({EnumIntegrador::menuDigital}); };
        std::weak_ptr<IConfigMesasComandasAtual> mesas = seLigadoMesas<IConfigMesasComandasAtual>(inj);
        std::weak_ptr<ISessaoOperador> sessao = seLigadoMesas<ISessaoOperador>(inj);
        d.configMesasComandas = [mesas]() -> std::optional<ConfigMesasComandasDto> {
            auto c = mesas.lock();
            return c ? c->configMesasComandas.peek() : std::nullopt;
        };
        d.operador = [sessao]() -> std::optional<OperadorDto> {
            auto c = sessao.lock();
            return c ? c->operador.peek() : std::nullopt;
        };
        return std::make_shared<MesasComandasController>(std::move(d));
    });
}

std::vector<ModuleRoute> MesasComandasModule::routes() const
{
    return {
        ModuleRoute::child(QStringLiteral("/"),
                           [](const RouteArgs& a) -> QWidget* {
                               MesasComandasPage::Ambiente amb;
                               if (a.injector->isBound<Router>()) amb.router = a.injector->get<Router>();
                               // The failed digital-menu orders, with their retries through the intake.
                               if (auto erros = seLigadoMesas<IIntegracoesPedidoErrorRepositoryLocal>(*a.injector)) {
                                   IntegracoesPedidoErrorController::Dependencias d;
                                   d.erros = erros;
                                   d.catalogo = seLigadoMesas<PedidoCatalogoOnlineMenuDigitalService>(*a.injector);
                                   auto controller = std::make_shared<IntegracoesPedidoErrorController>(std::move(d));
                                   amb.abrirPedidosComErro = [controller](QWidget* contexto) {
                                       return PedidosComErroDialog::show(contexto, controller, {EnumIntegrador::menuDigital});
                                   };
                               }
                               return new MesasComandasPage(a.injector->get<MesasComandasController>(), std::move(amb));
                           }),
        ModuleRoute::nested(QStringLiteral("/finalizar_comandas"), [] { return std::make_shared<FinalizarAtendimentosModule>(); }),
    };
}
