/*
 * Wires the tax settings index: it registers the controller with a function that pushes routes on
 * the router, and declares the index page and the nested outgoing tax module.
 */
#include "modules/administrativo/fiscal/fiscal_module.h"

#include "modules/administrativo/fiscal/fiscal_controller.h"
#include "modules/administrativo/fiscal/fiscal_page.h"
#include "modules/administrativo/fiscal/submodules/configuracao_fiscal_saida/configuracao_fiscal_saida_module.h"
#include "shared/module/router.h"

namespace {

// Both parameters are taken by value, so the coroutine keeps its own copies while it is suspended.
// A router that is already gone makes it finish without opening anything.
QCoro::Task<void> abrirRota(std::weak_ptr<Router> router, QString rota)
{
    auto r = router.lock();
    if (!r) co_return;
    QCoro::Task<QVariant> aberta = r->push(rota);
    co_await std::move(aberta);
}

}  // namespace

void FiscalModule::binds(Injector& i)
{
    i.bindFactory<FiscalController>([](Injector& inj) {
        std::weak_ptr<Router> router = inj.get<Router>();
        return std::make_shared<FiscalController>([router](const QString& rota) { return abrirRota(router, rota); });
    });
}

// The "fiscal_saida" segment must match the end of FiscalController::rotaSaida.
std::vector<ModuleRoute> FiscalModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) -> QWidget* { return new FiscalPage(a.injector->get<FiscalController>()); }),
            ModuleRoute::nested(QStringLiteral("fiscal_saida"), [] { return std::make_shared<ConfiguracaoFiscalSaidaModule>(); })};
}
