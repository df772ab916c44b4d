/*
 * Wires the checklist together: local repositories feed the service, the service feeds the
 * controller, and the child route builds the page around that controller. The controller knows
 * nothing of the router; it receives a callback that pushes a path and completes when the push
 * does.
 */
#include "modules/administrativo/configuracoes_pendentes_nfe/configuracoes_pendentes_nfe_module.h"

#include "modules/administrativo/configuracoes_pendentes_nfe/configuracoes_pendentes_nfe_controller.h"
#include "modules/administrativo/configuracoes_pendentes_nfe/configuracoes_pendentes_nfe_page.h"
#include "modules/administrativo/dados_empresa/dados_empresa_repository_local.h"
#include "modules/administrativo/fiscal/repositories/configuracao_fiscal_repository_local.h"
#include "modules/administrativo/nfe_config/nfe_config_repository_local.h"
#include "shared/module/router.h"

namespace {

// Both parameters are taken by value so that they live in the coroutine frame across the
// suspension.
QCoro::Task<void> abrirRota(std::weak_ptr<Router> router, QString rota)
{
    // The locked pointer stays in the frame and keeps the router alive until the pushed page is
    // done.
    auto r = router.lock();
    // With the router gone nothing opens and the task simply completes, after which the controller
    // still analyses again.
    if (!r) co_return;
    QCoro::Task<QVariant> aberta = r->push(rota);
    co_await std::move(aberta);
}

}  // namespace

void ConfiguracoesPendentesNFeModule::binds(Injector& i)
{
    i.bindLazySingleton<IConfiguracaoFiscalRepositoryLocal>([] { return std::make_shared<ConfiguracaoFiscalRepositoryLocal>(); });
    i.bindLazySingleton<IDadosEmpresaRepositoryLocal>([] { return std::make_shared<DadosEmpresaRepositoryLocal>(); });
    i.bindLazySingleton<NfeConfigRepositoryLocal>([] { return std::make_shared<NfeConfigRepositoryLocal>(); });
    // The repositories must be requested under the types they were bound with: two by interface,
    // NfeConfigRepositoryLocal by its own class. The latter reaches the service only as a
    // function, whose capture keeps it alive.
    i.bindLazySingleton<IConfiguracoesPendentesNFeService>([](Injector& inj) {
        auto nfe = inj.get<NfeConfigRepositoryLocal>();
        return std::make_shared<ConfiguracoesPendentesNFeService>(inj.get<IDadosEmpresaRepositoryLocal>(),
                                                                  inj.get<IConfiguracaoFiscalRepositoryLocal>(),
                                                                  [nfe] { return nfe->getFirst(); });
    });
    i.bindFactory<ConfiguracoesPendentesNFeController>([](Injector& inj) {
        // Held weakly so that the controller's callback does not own the router.
        std::weak_ptr<Router> router = inj.get<Router>();
        return std::make_shared<ConfiguracoesPendentesNFeController>(inj.get<IConfiguracoesPendentesNFeService>(),
                                                                     [router](const QString& rota) { return abrirRota(router, rota); });
    });
}

std::vector<ModuleRoute> ConfiguracoesPendentesNFeModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) -> QWidget* {
        // Created without a parent, so the caller must take ownership of the widget.
        return new ConfiguracoesPendentesNFePage(a.injector->get<ConfiguracoesPendentesNFeController>());
    })};
}
