#include "modules/configuracoes/configuracoes_module.h"

#include "modules/administrativo/config_dispositivo/config_dispositivo_module.h"
#include "modules/administrativo/financeiro_config/financeiro_config_module.h"
#include "modules/administrativo/fiscal/fiscal_module.h"
#include "modules/administrativo/impressora_config/impressora_config_module.h"
#include "modules/cidade/cidade_module.h"
#include "modules/configuracoes/configuracoes_page.h"
#include "modules/dashboard/dashboard_module.h"
#include "modules/nota_fiscal_inutilizacao/nota_fiscal_inutilizacao_module.h"
#include "modules/nota_fiscal_pendente/nota_fiscal_pendente_module.h"
#include "modules/release_notes/release_notes_module.h"
#include "shared/module/router.h"

namespace {

// A free coroutine: its parameters live in its frame, whatever becomes of the caller's lambda.
QCoro::Task<void> abrirRota(std::weak_ptr<Router> router, QString rota)
{
    auto r = router.lock();
    if (!r) co_return;
    const QVariantMap semArgumentos;
    QCoro::Task<QVariant> aberta = r->push(rota, semArgumentos);
    co_await std::move(aberta);
}

}  // namespace

std::vector<ModuleRoute> ConfiguracoesModule::routes() const
{
    auto pagina = [](const RouteArgs& a) -> QWidget* {
        std::weak_ptr<Router> router = a.injector->get<Router>();
        auto abrir = [router](const QString& rota) { return abrirRota(router, rota); };
        return new ConfiguracoesPage(ConfiguracoesMenu::entradas(&DashboardModule::rotaExiste), abrir);
    };
    return {ModuleRoute::child(QStringLiteral("/"), pagina),
            ModuleRoute::nested(QStringLiteral("release_notes"), [] { return std::make_shared<ReleaseNotesModule>(); }),
            ModuleRoute::nested(QStringLiteral("impressora_config"), [] { return std::make_shared<ImpressoraConfigModule>(); }),
            ModuleRoute::nested(QStringLiteral("financeiro_config"), [] { return std::make_shared<FinanceiroConfigModule>(); }),
            ModuleRoute::nested(QStringLiteral("configuracao_dispositivo"),
                                [] { return std::make_shared<ConfigDispositivoModule>(); }),
            ModuleRoute::nested(QStringLiteral("cidade"), [] { return std::make_shared<CidadeModule>(); }),
            ModuleRoute::nested(QStringLiteral("fiscal"), [] { return std::make_shared<FiscalModule>(); }),
            ModuleRoute::nested(QStringLiteral("nota_fiscal_inutilizacao"),
                                [] { return std::make_shared<NotaFiscalInutilizacaoModule>(); }),
            ModuleRoute::nested(QStringLiteral("nota_fiscal_pendente"), [] { return std::make_shared<NotaFiscalPendenteModule>(); })};
}
