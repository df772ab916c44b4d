/*
 * Wires the start-up error screen: the controller rests on a service and the service on a local
 * repository, each created at its first request and then shared. The controller also takes
 * IEstadoAplicacao, which is not bound here and has to come from elsewhere. The root route builds
 * the page from these and from the failure in the route data, with backup and restore nested
 * beside it.
 */
#include "modules/primeiros_passos/submodules/erro_inicializacao_app/erro_inicializacao_app_module.h"

#include "modules/app_config/estado_aplicacao.h"
#include "modules/backup/backup_module.h"
#include "modules/backup/submodules/restaurar_backup/restaurar_backup_module.h"
#include "modules/primeiros_passos/submodules/erro_inicializacao_app/erro_inicializacao_app_page.h"
#include "shared/classes/toast_host.h"
#include "shared/module/router.h"

void ErroInicializacaoAppModule::binds(Injector& i)
{
    i.bindLazySingleton<ErroInicializacaoAppRepositoryLocal>([] { return std::make_shared<ErroInicializacaoAppRepositoryLocal>(); });
    i.bindLazySingleton<ErroInicializacaoAppService>(
        [](Injector& inj) { return std::make_shared<ErroInicializacaoAppService>(inj.get<ErroInicializacaoAppRepositoryLocal>()); });
    // As a singleton it keeps its state: a page built again from the same injector finds the same
    // code and wrong tries.
    i.bindLazySingleton<ErroInicializacaoAppController>([](Injector& inj) {
        return std::make_shared<ErroInicializacaoAppController>(inj.get<ErroInicializacaoAppService>(), inj.get<IEstadoAplicacao>());
    });
}

std::vector<ModuleRoute> ErroInicializacaoAppModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"),
                               [](const RouteArgs& a) {
                                   // The toast host is optional, so it is asked for only when
                                   // bound; otherwise the pointer stays empty. Being weak, it does
                                   // not keep the host alive.
                                   std::weak_ptr<IToastHost> avisos;
                                   if (a.injector->isBound<IToastHost>()) avisos = a.injector->get<IToastHost>();
                                   // A missing "erro" gives a null exception, which the page shows
                                   // as "Erro desconhecido"; a missing "stackTrace" gives an empty
                                   // string.
                                   return new ErroInicializacaoAppPage(a.injector->get<ErroInicializacaoAppController>(),
                                                                       a.data.value(QStringLiteral("erro")).value<std::exception_ptr>(),
                                                                       a.data.value(QStringLiteral("stackTrace")).toString(),
                                                                       a.injector->get<Router>(), avisos);
                               }),
            ModuleRoute::nested(QStringLiteral("/backup"), [] { return std::make_shared<BackupModule>(); }),
            ModuleRoute::nested(QStringLiteral("/restaurar_backup"), [] { return std::make_shared<RestaurarBackupModule>(); })};
}
