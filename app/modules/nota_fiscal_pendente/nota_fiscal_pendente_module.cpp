/*
 * Binds what the pending-notes screens need and builds their two routes. The bindings feed the
 * routes: the list page gets its controller filled with the note service and the function that
 * rebuilds a note from its sale, and the series page gets the local note repository. Opening a
 * series goes back through the router to the list page with the arguments "serie" and
 * "abrirFiltrado", which the list route reads again.
 */
#include "modules/nota_fiscal_pendente/nota_fiscal_pendente_module.h"

#include "modules/administrativo/ncm_config/ncm_config_repository_local.h"
#include "modules/administrativo/nfe_config/nfe_config_repository_local.h"
#include "modules/nota_fiscal/nota_fiscal_repository_local.h"
#include "modules/nota_fiscal/nota_fiscal_service.h"
#include "modules/nota_fiscal_pendente/controllers/nota_fiscal_pendente_by_serie_controller.h"
#include "modules/nota_fiscal_pendente/controllers/nota_fiscal_pendente_controller.h"
#include "modules/nota_fiscal_pendente/nota_fiscal_pendente_service.h"
#include "modules/nota_fiscal_pendente/pages/nota_fiscal_pendente_by_serie_page.h"
#include "modules/nota_fiscal_pendente/pages/nota_fiscal_pendente_page.h"
#include "fiskaro/src/nfe/nfe.h"
#include "modules/pdv/pdv_module.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "shared/module/router.h"

namespace {

// The weak router is locked only when the coroutine runs; if the router is already gone nothing
// opens. The strong reference then stays in the coroutine's frame until the pushed screen is done.
QCoro::Task<void> abrirSeriePendente(std::weak_ptr<Router> router, int serie)
{
    auto r = router.lock();
    if (!r) co_return;
    const QVariantMap args{{QStringLiteral("serie"), serie}, {QStringLiteral("abrirFiltrado"), true}};
    QCoro::Task<QVariant> aberta = r->push(QStringLiteral("/configuracoes/nota_fiscal_pendente/"), args);
    co_await std::move(aberta);
}

}  // namespace

// Each binding is made only when none exists yet, so it must run after a host's own bindings. The
// factories are lazy: nothing is built until the first request for the type.
void NotaFiscalPendenteModule::binds(Injector& injector)
{
    // A host that brings its own (the screen tests) keeps it.
    if (!injector.isBound<INotaFiscalPendenteService>())
        injector.bindLazySingleton<INotaFiscalPendenteService>([](Injector&) {
            return std::make_shared<NotaFiscalPendenteService>(std::make_shared<NotaFiscalService>(),
                                                               std::make_shared<NotaFiscalRepositoryLocal>(),
                                                               std::make_shared<NcmConfigRepositoryLocal>());
        });
    // A note's document is built again from its sale by the sale service the counter issues with.
    if (!injector.isBound<GeradorNFeDaVenda>())
        injector.bindLazySingleton<GeradorNFeDaVenda>([](Injector& inj) {
            // The lambda shares ownership of the sale service, so copying `gerar` out of the
            // holder is enough to keep the service alive.
            std::shared_ptr<VendaService> vendas = PdvModule::criarVendaService(inj);
            return std::make_shared<GeradorNFeDaVenda>(GeradorNFeDaVenda{
                [vendas](const QString& idNotaFiscal, const fiskaro::Ide& ide) { return vendas->montarNFeDaNota(idNotaFiscal, ide); }});
        });
    if (!injector.isBound<INotaFiscalRepositoryLocal>())
        injector.bindLazySingleton<INotaFiscalRepositoryLocal>([](Injector&) { return std::make_shared<NotaFiscalRepositoryLocal>(); });
}

std::vector<ModuleRoute> NotaFiscalPendenteModule::routes() const
{
    // A new controller at each opening: the screen starts from the default filters and settles
    // the undefined online notes again at its first load.
    return {ModuleRoute::child(QStringLiteral("/"),
                               [](const RouteArgs& a) -> QWidget* {
                                   // The device id and console callbacks are left empty here, and
                                   // the limit of simultaneous queries keeps its default of 4.
                                   NotaFiscalPendenteController::Dependencias d;
                                   d.service = a.injector->get<INotaFiscalPendenteService>();
                                   d.configs = std::make_shared<NfeConfigRepositoryLocal>();
                                   if (a.injector->isBound<GeradorNFeDaVenda>()) d.gerarNFeDaVenda = a.injector->get<GeradorNFeDaVenda>()->gerar;
                                   std::optional<int> serie;
                                   // An absent or null argument leaves the series unset, which
                                   // keeps "no series given" apart from series 0.
                                   if (a.data.contains(QStringLiteral("serie")) && !a.data.value(QStringLiteral("serie")).isNull())
                                       serie = a.data.value(QStringLiteral("serie")).toInt();
                                   // A missing argument reads as false: the page then opens
                                   // without loading.
                                   const bool filtrado = a.data.value(QStringLiteral("abrirFiltrado")).toBool();
                                   return new NotaFiscalPendentePage(std::make_shared<NotaFiscalPendenteController>(d), serie, filtrado);
                               }),
            ModuleRoute::child(QStringLiteral("/by_serie"), [](const RouteArgs& a) -> QWidget* {
                // The callback holds the router weakly, so a page's controller does not prolong
                // the router's life.
                std::weak_ptr<Router> router = a.injector->get<Router>();
                return new NotaFiscalPendenteBySeriePage(std::make_shared<NotaFiscalPendenteBySerieController>(
                    a.injector->get<INotaFiscalRepositoryLocal>(), [router](int serie) { return abrirSeriePendente(router, serie); }));
            })};
}
