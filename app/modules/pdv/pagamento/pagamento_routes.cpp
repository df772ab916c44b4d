#include "modules/pdv/pagamento/pagamento_routes.h"

#include <memory>

#include "modules/pdv/pagamento/bandeira_cartao_page.h"
#include "modules/pdv/pagamento/pdv_pagamento_delivery_page.h"
#include "modules/pdv/pagamento/pdv_pagamento_page.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"


std::vector<ModuleRoute> pagamentoRoutes(std::function<IPagamentoHost&(Injector&)> host)
{
    return {
        ModuleRoute::child(QStringLiteral("pdv_pagamento"),
                           [host](const RouteArgs& args) -> QWidget* {
                               PdvPagamentoPage::Options o;
                               const QVariant v = args.data.value(QStringLiteral("venda"));
                               if (v.canConvert<std::shared_ptr<VendaStore>>()) o.venda = v.value<std::shared_ptr<VendaStore>>();
                               o.popToPDV = args.data.value(QStringLiteral("popToPDV")).toBool();
                               return new PdvPagamentoPage(host(*args.injector), std::move(o));
                           }),
        ModuleRoute::child(QStringLiteral("pdv_pagamento_delivery"),
                           [host](const RouteArgs& args) -> QWidget* { return new PdvPagamentoDeliveryPage(host(*args.injector)); }),
        ModuleRoute::child(QStringLiteral("bandeira_cartao"),
                           [](const RouteArgs&) -> QWidget* {
                               return criarBandeiraCartaoPage(std::make_shared<BandeiraCartaoController>());
                           }),
    };
}
