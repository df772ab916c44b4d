/*
 * Maps the routes of the tables-and-tabs settings to pages and nested modules. Both page routes go
 * through pagina, which takes the controller's dependencies from the injector, builds its own
 * services where none is bound, and wires navigation to the router. The two routes differ only in
 * the first-steps flag.
 */
#include "modules/administrativo/config_mesas_comandas/config_mesas_comandas_module.h"

#include "modules/administrativo/config_mesas_comandas/controllers/config_mesas_comandas_controller.h"
#include "modules/administrativo/config_mesas_comandas/pages/config_mesas_comandas_page.h"
#include "modules/administrativo/config_mesas_comandas/repositories/config_mesas_comandas_repository_local.h"
#include "modules/administrativo/config_mesas_comandas/services/config_mesas_comandas_service.h"
#include "modules/administrativo/config_mesas_comandas/submodules/numeros/numeros_config_module.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/repositories/venda_atendimento_repository.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/services/venda_atendimento_service.h"
#include "modules/administrativo/config_taxa_servico/config_taxa_servico_module.h"
#include "modules/administrativo/config_taxa_servico/repositories/taxa_servico_repository_local.h"
#include "shared/module/router.h"

namespace {

// A free coroutine: its parameters live in its frame, whatever becomes of the caller's lambda.
QCoro::Task<void> abrirRota(std::weak_ptr<Router> router, QString rota, QVariantMap args)
{
    // If the router is already gone, the request ends quietly, as though the route had opened and
    // closed.
    auto r = router.lock();
    if (!r) co_return;
    // The strong pointer in this frame keeps the router alive until the pushed route completes;
    // the route's result is dropped.
    QCoro::Task<QVariant> aberta = r->push(rota, args);
    co_await std::move(aberta);
}

QWidget* pagina(const RouteArgs& a, bool primeirosPassos)
{
    Injector& i = *a.injector;
    ConfigMesasComandasController::Dependencias d;
    if (i.isBound<IConfigMesasComandasService>())
        d.service = std::dynamic_pointer_cast<ConfigMesasComandasService>(i.get<IConfigMesasComandasService>());
    // Reached when nothing is bound and also when the bound object is another implementation,
    // since the cast above then gives null.
    if (!d.service) d.service = std::make_shared<ConfigMesasComandasService>(std::make_shared<ConfigMesasComandasRepositoryLocal>(), nullptr);
    if (i.isBound<IVendaAtendimentoService>()) d.atendimentos = i.get<IVendaAtendimentoService>();
    // The controller skips its open-attendance checks when this pointer is null, so a service is
    // built here if none was found.
    if (!d.atendimentos)
        d.atendimentos = std::make_shared<VendaAtendimentoService>(std::make_shared<VendaAtendimentoRepository>(), nullptr,
                                                                   std::make_shared<TaxaServicoRepositoryLocal>());
    if (i.isBound<Router>()) {
        // The callbacks below are stored in the controller; a weak pointer stops them from
        // prolonging the router's life. Without a bound router they stay empty, which the
        // controller tests before each call.
        std::weak_ptr<Router> router = i.get<Router>();
        d.abrir = [router](QString rota, QVariantMap args) { return abrirRota(router, std::move(rota), std::move(args)); };
        d.navegar = [router](QString rota) {
            if (auto r = router.lock()) r->navigate(rota);
        };
        d.fechar = [router] {
            if (auto r = router.lock()) r->pop();
        };
    }
    // A fresh controller for every opening: the page is the only owner of its edits.
    return new ConfigMesasComandasPage(std::make_shared<ConfigMesasComandasController>(std::move(d)), primeirosPassos);
}

}  // namespace

std::vector<ModuleRoute> ConfigMesasComandasModule::routes() const
{
    // The names mesa_config, comanda_config and taxa_servico must match the segments the
    // controller appends to its base path, so rename them in both places.
    return {
        ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) { return pagina(a, false); }),
        ModuleRoute::child(QStringLiteral("primeiros_passos"), [](const RouteArgs& a) { return pagina(a, true); }),
        ModuleRoute::nested(QStringLiteral("mesa_config"), [] { return std::make_shared<MesaConfigModule>(); }),
        ModuleRoute::nested(QStringLiteral("comanda_config"), [] { return std::make_shared<ComandaConfigModule>(); }),
        ModuleRoute::nested(QStringLiteral("taxa_servico"), [] { return std::make_shared<ConfigTaxaServicoModule>(); }),
    };
}
