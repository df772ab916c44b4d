/*
 * Builds the payment pages when their routes are opened. For the two pages that work on a sale,
 * the `host` callback finds the sale controller in the route's injector, and that controller
 * receives the router before the page is constructed. The card brand page needs no host and gets a
 * fresh controller of its own.
 */
#include "modules/pdv/pagamento/pagamento_routes.h"

#include <memory>

#include "modules/pdv/pagamento/bandeira_cartao_page.h"
#include "modules/pdv/pagamento/controllers/i_pagamento_host.h"
#include "modules/pdv/pagamento/pdv_pagamento_delivery_page.h"
#include "modules/pdv/pagamento/pdv_pagamento_page.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "shared/module/router.h"

namespace {

// The host of a page being built, with the router of the injector to leave through.
IPagamentoHost& hostComRouter(const std::function<IPagamentoHost&(Injector&)>& host, Injector& injector)
{
    // The host is used by reference and must outlive the page built on it. Without a bound router
    // it keeps whatever it had.
    IPagamentoHost& h = host(injector);
    if (injector.isBound<Router>()) h.setRouter(injector.get<Router>());
    return h;
}

}  // namespace


// Each lambda that needs `host` copies it, because the routes are used after this call has
// returned.
std::vector<ModuleRoute> pagamentoRoutes(std::function<IPagamentoHost&(Injector&)> host)
{
    return {
        ModuleRoute::child(QStringLiteral("pdv_pagamento"),
                           [host](const RouteArgs& args) -> QWidget* {
                               PdvPagamentoPage::Options o;
                               // Both arguments are optional: a missing "venda" leaves the option
                               // at its default, and a missing "popToPDV" reads as false.
                               const QVariant v = args.data.value(QStringLiteral("venda"));
                               if (v.canConvert<std::shared_ptr<VendaStore>>()) o.venda = v.value<std::shared_ptr<VendaStore>>();
                               o.popToPDV = args.data.value(QStringLiteral("popToPDV")).toBool();
                               return new PdvPagamentoPage(hostComRouter(host, *args.injector), std::move(o));
                           }),
        ModuleRoute::child(QStringLiteral("pdv_pagamento_delivery"),
                           [host](const RouteArgs& args) -> QWidget* { return new PdvPagamentoDeliveryPage(hostComRouter(host, *args.injector)); }),
        ModuleRoute::child(QStringLiteral("bandeira_cartao"),
                           [](const RouteArgs&) -> QWidget* {
                               return criarBandeiraCartaoPage(std::make_shared<BandeiraCartaoController>());
                           }),
    };
}
