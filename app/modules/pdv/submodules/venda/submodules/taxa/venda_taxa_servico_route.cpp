/*
 * Connects the fee page to the rest of the application. abrirTaxasServicoVenda checks that the
 * sale may change, then pushes the route with the sale's fee list as argument; the route's factory
 * takes that list, builds the permission callbacks from the injector and creates controller and
 * page.
 */
#include "modules/pdv/submodules/venda/submodules/taxa/venda_taxa_servico_route.h"

#include <QPointer>

#include "modules/operador/sessao_operador.h"
#include "modules/operador/components/solicitar_permissao_admin_dialog.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/stores/venda_ordem_pagamento_store.h"
#include "modules/pdv/submodules/venda/submodules/taxa/controllers/venda_taxa_servico_controller.h"
#include "modules/pdv/submodules/venda/submodules/taxa/pages/venda_taxa_servico_page.h"
#include "shared/module/router.h"
#include "utilvano/exceptions/app_exception.h"

ModuleRoute rotaVendaTaxaServico()
{
    return ModuleRoute::child(QStringLiteral("pdv_taxa_servico"), [](const RouteArgs& a) -> QWidget* {
        Injector& inj = *a.injector;
        // Held weakly so the page does not keep the session alive; a missing or ended session
        // reads as administrator below.
        std::weak_ptr<ISessaoOperador> app = inj.isBound<ISessaoOperador>() ? inj.get<ISessaoOperador>() : nullptr;
        auto supervisor = inj.isBound<ISolicitarPermissaoAdmin>() ? inj.get<ISolicitarPermissaoAdmin>() : nullptr;
        // The consent callback needs the page as parent of its request, but the page is created
        // after it. This shared holder is filled in once the page exists, and its QPointer turns
        // null when the page is destroyed.
        auto pagina = std::make_shared<QPointer<QWidget>>();
        VendaTaxaServicoController::Ambiente amb;
        amb.operadorAdmin = [app] {
            auto c = app.lock();
            return !c || c->operadorAdmin();
        };
        // Without a bound supervisor the callback stays empty, and the controller then refuses to
        // clear a mandatory fee for a non-administrator.
        if (supervisor)
            amb.solicitarPermissaoAdmin = [supervisor, pagina](QString detalhes, QString mensagem,
                                                               EnumTipoAutenticacao tipo) -> QCoro::Task<bool> {
                QCoro::Task<bool> pedido = supervisor->solicitar(pagina->data(), detalhes, mensagem, tipo);
                co_return co_await std::move(pedido);
            };
        // A missing argument gives a null list, which the controller shows as no fees.
        const auto lista = a.data.value(QStringLiteral("taxas")).value<ListaTaxasServicoVenda>();
        auto* page = new VendaTaxaServicoPage(std::make_shared<VendaTaxaServicoController>(lista, std::move(amb)));
        *pagina = page;
        return page;
    });
}

QCoro::Task<void> abrirTaxasServicoVenda(std::shared_ptr<VendaStore> venda, Router* router)
{
    if (!venda || !router) co_return;
    // One order that does not allow changes is enough to refuse, before the page opens.
    if (const auto& ordens = venda->ordensPagamento.peek())
        for (const auto& o : ordens->items())
            if (!o->podeAlterarVenda())
                throw AppException(QStringLiteral("Não é permitido alterar as taxas com ordem de pagamento pendente."));
    QVariantMap args;
    // Passes the shared list itself, not a copy, so the controller's save reaches the sale
    // directly.
    args.insert(QStringLiteral("taxas"), QVariant::fromValue(venda->taxasServico.peek()));
    QCoro::Task<QVariant> aberta = router->push(QStringLiteral("/pdv/pdv_taxa_servico"), args);
    co_await std::move(aberta);
}
