#include "modules/relatorios/submodules/notas_fiscais/notas_fiscais_rel_module.h"

#include "app_controller.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/nota_fiscal/nota_fiscal_repository_local.h"
#include "modules/relatorios/submodules/notas_fiscais/notas_fiscais_rel_controller.h"
#include "modules/relatorios/submodules/notas_fiscais/notas_fiscais_rel_page.h"
#include "shared/module/injector.h"

void NotasFiscaisRelModule::binds(Injector& i)
{
    if (!i.isBound<INotaFiscalRepositoryLocal>())
        i.bindLazySingleton<INotaFiscalRepositoryLocal>([] { return std::make_shared<NotaFiscalRepositoryLocal>(); });
    if (!i.isBound<IDadosEmpresaService>())
        i.bindLazySingleton<IDadosEmpresaService>([] { return std::make_shared<DadosEmpresaService>(); });
    if (!i.isBound<IConfigComprovantesService>())
        i.bindLazySingleton<IConfigComprovantesService>([] { return std::make_shared<ConfigComprovantesService>(); });
    // One controller per opening: its company record is cached for that page's exports.
    i.bindFactory<NotasFiscaisRelController>([](Injector& inj) {
        return std::make_shared<NotasFiscaisRelController>(inj.get<INotaFiscalRepositoryLocal>(), inj.get<IDadosEmpresaService>(),
                                                           inj.get<IConfigComprovantesService>());
    });
}

std::vector<ModuleRoute> NotasFiscaisRelModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) -> QWidget* {
        Injector& i = *a.injector;
        std::optional<int> filtro;
        const QVariant v = a.data.value(QStringLiteral("filtro_periodo"));
        if (v.isValid() && !v.isNull()) filtro = v.toInt();
        NotasFiscaisRelPage::Ambiente amb;
        std::weak_ptr<AppController> app = i.isBound<AppController>() ? i.get<AppController>() : nullptr;
        amb.abertoPeloDashboard = [app] {
            auto a = app.lock();
            return a && a->relatorioAbertoPeloDashboard;
        };
        amb.limparAbertoPeloDashboard = [app] {
            if (auto a = app.lock()) a->relatorioAbertoPeloDashboard = false;
        };
        return new NotasFiscaisRelPage(i.get<NotasFiscaisRelController>(), filtro, std::move(amb));
    })};
}
