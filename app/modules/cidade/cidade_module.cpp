/*
 * Connects the city screens to the injector and to their paths. The bindings are built lazily: the
 * repository feeds the service, and the service feeds the list controller and the form. A sync
 * service, a router or an operator session may be unbound, so each is tested with isBound before
 * it is fetched. The page builders take their objects from the injector in the route arguments, so
 * the bindings must be in place before a route is opened.
 */
#include "modules/cidade/cidade_module.h"

#include "modules/operador/sessao_operador.h"
#include "modules/cidade/cidade_busca_controller.h"
#include "modules/cidade/cidade_busca_page.h"
#include "modules/cidade/cidade_cadastro_controller.h"
#include "modules/cidade/cidade_cadastro_page.h"
#include "shared/module/router.h"

namespace {
// No operator logged in, or an administrator.
std::function<bool()> operadorAdmin(Injector& i)
{
    // The answer is fixed here: a session bound later does not change a closure already handed
    // out.
    if (!i.isBound<ISessaoOperador>()) return [] { return true; };
    // Held weakly so that a page keeping the closure does not keep the session alive; once the
    // session is gone the closure answers true.
    std::weak_ptr<ISessaoOperador> app = i.get<ISessaoOperador>();
    return [app] {
        auto a = app.lock();
        return !a || a->operadorAdmin();
    };
}
}  // namespace

void CidadeModule::binds(Injector& injector)
{
    injector.bindLazySingleton<ICidadeRepositoryLocal>([] { return std::make_shared<CidadeRepositoryLocal>(); });
    injector.bindLazySingleton<CidadeService>([](Injector& i) {
        std::shared_ptr<ICidadeSincService> sinc;
        if (i.isBound<ICidadeSincService>()) sinc = i.get<ICidadeSincService>();
        return std::make_shared<CidadeService>(i.get<ICidadeRepositoryLocal>(), sinc);
    });
    // Resolves to the CidadeService singleton above, so users of the interface and of the concrete
    // class share one object.
    injector.bindLazySingleton<ICidadeService>([](Injector& i) { return i.get<CidadeService>(); });
    injector.bindLazySingleton<CidadeBuscaController>([](Injector& i) {
        std::shared_ptr<Router> router;
        if (i.isBound<Router>()) router = i.get<Router>();
        return std::make_shared<CidadeBuscaController>(i.get<CidadeService>(), router);
    });
}

std::vector<ModuleRoute> CidadeModule::routes() const
{
    auto cadastro = [](const RouteArgs& a) -> QWidget* {
        Injector& i = *a.injector;
        auto controller = std::make_shared<CidadeCadastroController>(i.get<CidadeService>(), i.get<CidadeBuscaController>(),
                                                                     operadorAdmin(i));
        std::optional<CidadeDto> cidade;
        const QVariant v = a.data.value(QStringLiteral("cidade"));
        // The type must match exactly: with no "cidade" argument, or one of another type, the
        // optional stays empty instead of holding a default CidadeDto.
        if (v.metaType() == QMetaType::fromType<CidadeDto>()) cidade = v.value<CidadeDto>();
        return new CidadeCadastroPage(controller, cidade);
    };
    return {
        ModuleRoute::child(QStringLiteral("/"),
                           [](const RouteArgs& a) {
                               // The trailing call evaluates the right once, while the page is
                               // built; the form's controller gets the closure itself and can ask
                               // again.
                               return cidade_pages::listaCidades(a.injector->get<CidadeBuscaController>(), false,
                                                                 operadorAdmin(*a.injector)());
                           }),
        ModuleRoute::child(QStringLiteral("buscar"),
                           [](const RouteArgs& a) {
                               return cidade_pages::listaCidades(a.injector->get<CidadeBuscaController>(), true,
                                                                 operadorAdmin(*a.injector)(),
                                                                 a.data.value(QStringLiteral("pesquisa")).toString());
                           }),
        ModuleRoute::child(QStringLiteral("adicionar"), cadastro),
        ModuleRoute::child(QStringLiteral("atualizar"), cadastro),
    };
}
