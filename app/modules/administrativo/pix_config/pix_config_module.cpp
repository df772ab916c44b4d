/*
 * Registers the services behind the PIX settings page and opens the page at the module's root
 * route. Services are lazy singletons bound only when absent, so an injector that already has one
 * keeps it. The controller comes from a factory that relies on those bindings and gives it a
 * callback for opening other routes.
 */
#include "modules/administrativo/pix_config/pix_config_module.h"

#include "modules/administrativo/catalogo_online/repositories/configuracao_catalogo_repository_local.h"
#include "modules/administrativo/catalogo_online/services/configuracao_catalogo_service.h"
#include "modules/administrativo/config_conta_digital/services/conta_digital_config_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_repository_local.h"
#include "modules/administrativo/pix_config/pix_config_controller.h"
#include "modules/administrativo/pix_config/pix_config_page.h"
#include "modules/administrativo/pix_config/services/pix_config_service.h"
#include "shared/module/injector.h"
#include "shared/module/router.h"

namespace {
// Gives null for a type without a binding, for the collaborators that are passed on as optional.
template <typename I>
std::shared_ptr<I> seLigado(Injector& i)
{
    return i.isBound<I>() ? i.get<I>() : nullptr;
}
}  // namespace

void bindPixContaDigitalServicos(Injector& injector)
{
    // The isBound checks make this function repeatable: a second settings module using the same
    // injector finds the bindings in place and shares them.
    if (!injector.isBound<IPixConfigRepositoryLocal>())
        injector.bindLazySingleton<IPixConfigRepositoryLocal>([] { return std::make_shared<PixConfigRepositoryLocal>(); });
    if (!injector.isBound<IContaDigitalConfigRepositoryLocal>())
        injector.bindLazySingleton<IContaDigitalConfigRepositoryLocal>([] { return std::make_shared<ContaDigitalConfigRepositoryLocal>(); });
    if (!injector.isBound<ConfiguracaoCatalogoFormasPagamentoService>())
        injector.bindLazySingleton<ConfiguracaoCatalogoFormasPagamentoService>([](Injector& i) {
            // A bound catalogue repository is preferred; the local one made as a fallback belongs
            // to this service alone and is not registered.
            std::shared_ptr<IConfiguracaoCatalogoRepositoryLocal> repo = seLigado<IConfiguracaoCatalogoRepositoryLocal>(i);
            if (!repo) repo = std::make_shared<ConfiguracaoCatalogoRepositoryLocal>();
            return std::make_shared<ConfiguracaoCatalogoFormasPagamentoService>(repo);
        });
    if (!injector.isBound<PixConfigService>())
        injector.bindLazySingleton<PixConfigService>([](Injector& i) {
            // The first two services are certain to be bound by the steps above, while the sync
            // service may be null.
            return std::make_shared<PixConfigService>(i.get<IPixConfigRepositoryLocal>(), i.get<ConfiguracaoCatalogoFormasPagamentoService>(),
                                                      seLigado<IPixConfigSincService>(i));
        });
    if (!injector.isBound<IContaDigitalConfigService>())
        injector.bindLazySingleton<IContaDigitalConfigService>([](Injector& i) -> std::shared_ptr<IContaDigitalConfigService> {
            ContaDigitalConfigService::Dependencias d;
            d.repository = i.get<IContaDigitalConfigRepositoryLocal>();
            d.empresa = seLigado<IDadosEmpresaRepositoryLocal>(i);
            d.formasPagamento = i.get<ConfiguracaoCatalogoFormasPagamentoService>();
            d.sinc = seLigado<IContaDigitalConfigSincService>(i);
            return std::make_shared<ContaDigitalConfigService>(std::move(d));
        });
}

void PixConfigModule::binds(Injector& injector)
{
    bindPixContaDigitalServicos(injector);
    injector.bindFactory<PixConfigController>([](Injector& i) {
        // The callback is stored in the controller, so it holds the router weakly and does not
        // prolong its life.
        std::weak_ptr<Router> router = seLigado<Router>(i);
        PixConfigController::AbrirRota abrir = [router](const QString& path, const QVariantMap& args) -> QCoro::Task<QVariant> {
            auto r = router.lock();
            // An invalid QVariant reads as no returned store, so the controller keeps the one it
            // has.
            if (!r) co_return QVariant();
            co_return co_await r->push(path, args);
        };
        return std::make_shared<PixConfigController>(i.get<PixConfigService>(), i.get<IContaDigitalConfigService>(), std::move(abrir));
    });
}

std::vector<ModuleRoute> PixConfigModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) { return new PixConfigPage(a.injector->get<PixConfigController>()); })};
}
