/*
 * Registers the service and the two controllers with the injector and builds the two pages behind
 * the module's routes. The totals page gets a callback that pushes the operations route with its
 * arguments packed into a map, and that route unpacks the map to build its page. The company
 * record and the router are held through weak pointers, so these callbacks do not keep either
 * alive.
 */
#include "modules/relatorios/submodules/totais_por_forma_pagamento/totais_por_forma_pagamento_rel_module.h"

#include <QPointer>

#include "modules/administrativo/dados_empresa/empresa_atual.h"
#include "modules/pdv/submodules/sangria/sangria_repository_local.h"
#include "modules/pdv/submodules/suprimento/suprimento_repository_local.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/relatorios/components/relatorio_ambiente.h"
#include "modules/relatorios/submodules/totais_por_forma_pagamento/operacoes_por_forma_pagamento_rel_page.h"
#include "modules/relatorios/submodules/totais_por_forma_pagamento/totais_por_forma_pagamento_rel_controller.h"
#include "modules/relatorios/submodules/totais_por_forma_pagamento/totais_por_forma_pagamento_rel_page.h"
#include "modules/relatorios/submodules/totais_por_forma_pagamento/totais_por_forma_pagamento_rel_service.h"
#include "shared/module/injector.h"
#include "shared/module/router.h"

namespace {

// The full path pushed by the totals page. Its last segment must stay equal to the second child
// route below, or opening a row would not lead there.
const QString kOperacoes = QStringLiteral("/relatorios/totais_por_forma_pagamento/totais_por_forma_pagamento_operacoes");

// The company record as the global state holds it.
std::function<std::optional<DadosEmpresaDto>()> empresaCarregada(Injector& i)
{
    // An empty function is a valid answer: both controllers test it before calling and treat it as
    // no company loaded.
    if (!i.isBound<IEmpresaAtual>()) return {};
    std::weak_ptr<IEmpresaAtual> app = i.get<IEmpresaAtual>();
    // Looks the record up at each call, so a company loaded after the controller was created is
    // still found. Once the owner is gone the result is nullopt.
    return [app]() -> std::optional<DadosEmpresaDto> {
        auto a = app.lock();
        return a ? a->dadosEmpresa.peek() : std::nullopt;
    };
}

}  // namespace

void TotaisPorFormaPagamentoRelModule::binds(Injector& i)
{
    i.bindLazySingleton<ITotaisPorFormaPagamentoRelService>([](Injector&) -> std::shared_ptr<ITotaisPorFormaPagamentoRelService> {
        // Deposits, withdrawals, sales: the order the operations are gathered in.
        return std::make_shared<TotaisPorFormaPagamentoRelService>(std::vector<std::shared_ptr<IFechamentoCaixaOperacao>>{
            std::make_shared<SuprimentoRepositoryLocal>(), std::make_shared<SangriaRepositoryLocal>(), std::make_shared<VendaRepositoryLocal>()});
    });
    // The environment's emSegundoPlano stays empty here, so filtrar() uses Background::run.
    i.bindFactory<TotaisPorFormaPagamentoRelController>([](Injector& inj) {
        TotaisPorFormaPagamentoRelController::Ambiente a;
        a.dadosEmpresa = empresaCarregada(inj);
        return std::make_shared<TotaisPorFormaPagamentoRelController>(inj.get<ITotaisPorFormaPagamentoRelService>(), std::move(a));
    });
    // Bound as a factory because init() accepts one call per controller; a shared instance would
    // throw when a second operations page is built.
    i.bindFactory<OperacoesPorFormaPagamentoRelController>([](Injector& inj) {
        OperacoesPorFormaPagamentoRelController::Ambiente a;
        a.dadosEmpresa = empresaCarregada(inj);
        a.configComprovantes = RelatorioAmbiente::configComprovantes(inj);
        return std::make_shared<OperacoesPorFormaPagamentoRelController>(std::move(a));
    });
}

std::vector<ModuleRoute> TotaisPorFormaPagamentoRelModule::routes() const
{
    return {
        ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) -> QWidget* {
            Injector& i = *a.injector;
            // Stays empty when no router is bound, in which case opening a row does nothing.
            std::weak_ptr<Router> router = i.isBound<Router>() ? std::weak_ptr<Router>(i.get<Router>()) : std::weak_ptr<Router>();
            TotaisPorFormaPagamentoRelPage::Ambiente amb;
            amb.dispositivo = RelatorioAmbiente::dispositivo(i);
            amb.abrirOperacoes = [router](OperacoesPorFormaPagamentoArgs args) -> QCoro::Task<void> {
                auto r = router.lock();
                if (!r) co_return;
                // toMap() here and fromMap() in the second route are the two ends of one contract:
                // a key changed in one must change in the other.
                QCoro::Task<QVariant> aberta = r->push(kOperacoes, args.toMap());
                co_await std::move(aberta);
            };
            return new TotaisPorFormaPagamentoRelPage(i.get<TotaisPorFormaPagamentoRelController>(), std::move(amb));
        }),
        ModuleRoute::child(QStringLiteral("/totais_por_forma_pagamento_operacoes"), [](const RouteArgs& a) -> QWidget* {
            // The page's constructor passes the unpacked arguments to init(), so the controller
            // needs no set-up here.
            return new OperacoesPorFormaPagamentoRelPage(a.injector->get<OperacoesPorFormaPagamentoRelController>(),
                                                         OperacoesPorFormaPagamentoArgs::fromMap(a.data));
        }),
    };
}
