/*
 * Wires the settlement page into the injector and the router. Two services are bound as lazy
 * singletons and the controller through a factory that takes both, plus a callback that checks the
 * cash register. The route reads the sale's record from its arguments, then hands it to the page
 * together with a controller and, where one is bound, the router.
 */
#include "modules/conta_pagar_receber/recebimento_pagamento/recebimento_pagamento_module.h"

#include "modules/administrativo/financeiro_config/services/financeiro_config_service.h"
#include "modules/conta_pagar_receber/recebimento_pagamento/recebimento_pagamento_page.h"
#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_service.h"

// Lets a QVariant carry the record; routes() relies on this for canConvert and value.
Q_DECLARE_METATYPE(RecebimentoPagamentoParent)

void RecebimentoPagamentoModule::binds(Injector& injector)
{
    injector.bindLazySingleton<IContaPagarReceberService>([] { return std::make_shared<ContaPagarReceberService>(); });
    injector.bindLazySingleton<IFinanceiroConfigService>([] { return std::make_shared<FinanceiroConfigService>(); });
    injector.bindFactory<RecebimentoPagamentoController>([](Injector& i) {
        // The root module's cash service when it binds one; otherwise the production one.
        std::shared_ptr<IFechamentoCaixaService> caixa = i.isBound<IFechamentoCaixaService>()
                                                             ? i.get<IFechamentoCaixaService>()
                                                             : std::static_pointer_cast<IFechamentoCaixaService>(FechamentoCaixaService::criar());
        // The callback holds its own shared_ptr, so the cash service lives as long as the
        // controller can call it.
        return std::make_shared<RecebimentoPagamentoController>(i.get<IContaPagarReceberService>(), i.get<IFinanceiroConfigService>(),
                                                                [caixa] { caixa->validarCaixaAberto(); });
    });
}

std::vector<ModuleRoute> RecebimentoPagamentoModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& args) -> QWidget* {
        RecebimentoPagamentoPage::Options o;
        const QVariant v = args.data.value(QStringLiteral("venda"));
        // A missing or differently typed "venda" leaves parent empty instead of giving a
        // default-built record.
        if (v.canConvert<RecebimentoPagamentoParent>()) o.parent = v.value<RecebimentoPagamentoParent>();
        if (args.injector->isBound<Router>()) o.router = args.injector->get<Router>();
        return new RecebimentoPagamentoPage(args.injector->get<RecebimentoPagamentoController>(), std::move(o));
    })};
}
