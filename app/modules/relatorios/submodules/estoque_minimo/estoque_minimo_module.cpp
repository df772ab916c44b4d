/*
 * Wires the minimum-stock report into the injector and the router. Opening the child route "/"
 * resolves the controller from the route's injector and hands it to a new page. The controller's
 * factory gathers the company data and receipt settings, a service over a local product
 * repository, and a callback that opens other routes.
 */
#include "modules/relatorios/submodules/estoque_minimo/estoque_minimo_module.h"

#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/relatorios/components/relatorio_ambiente.h"
#include "modules/relatorios/submodules/estoque_minimo/estoque_minimo_controller.h"
#include "modules/relatorios/submodules/estoque_minimo/estoque_minimo_page.h"
#include "shared/module/injector.h"
#include "shared/module/router.h"

void EstoqueMinimoModule::binds(Injector& i)
{
    i.bindFactory<IEstoqueMinimoService>([](Injector&) -> std::shared_ptr<IEstoqueMinimoService> {
        return std::make_shared<EstoqueMinimoService>(std::make_shared<ProdutoRepositoryLocal>());
    });
    i.bindFactory<EstoqueMinimoController>([](Injector& inj) {
        EstoqueMinimoController::Ambiente a;
        a.dadosEmpresa = RelatorioAmbiente::dadosEmpresa(inj);
        a.configComprovantes = RelatorioAmbiente::configComprovantes(inj);
        // Only a weak reference is kept, so the controller never extends the router's life. With
        // no router bound, or once it is gone, abrir returns an empty QVariant and opens nothing.
        std::weak_ptr<Router> router = inj.isBound<Router>() ? std::weak_ptr<Router>(inj.get<Router>()) : std::weak_ptr<Router>();
        a.abrir = [router](QString rota, QVariantMap args) -> QCoro::Task<QVariant> {
            auto r = router.lock();
            if (!r) co_return QVariant();
            // The local r lives in the coroutine frame and holds the router until the opened route
            // has returned its result.
            QCoro::Task<QVariant> aberta = r->push(rota, args);
            co_return co_await std::move(aberta);
        };
        return std::make_shared<EstoqueMinimoController>(inj.get<IEstoqueMinimoService>(), std::move(a));
    });
}

std::vector<ModuleRoute> EstoqueMinimoModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) -> QWidget* {
        return new EstoqueMinimoPage(a.injector->get<EstoqueMinimoController>());
    })};
}
