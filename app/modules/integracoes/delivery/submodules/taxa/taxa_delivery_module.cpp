/*
 * Wires the fee screens together: it registers the list controller, maps the four routes to pages
 * and offers a call that lets other code pick a fee. The list and the form share that one
 * controller, which is how the form reports its changes to the list. Services are taken from the
 * injector when bound and built on the spot otherwise, while the administrator check is a function
 * over the operator session.
 */
#include "modules/integracoes/delivery/submodules/taxa/taxa_delivery_module.h"

#include "modules/integracoes/delivery/submodules/taxa/controllers/taxa_delivery_busca_controller.h"
#include "modules/integracoes/delivery/submodules/taxa/controllers/taxa_delivery_cadastro_controller.h"
#include "modules/integracoes/delivery/submodules/taxa/pages/taxa_delivery_busca_page.h"
#include "modules/integracoes/delivery/submodules/taxa/pages/taxa_delivery_cadastro_page.h"
#include "modules/integracoes/delivery/submodules/taxa/services/taxa_delivery_service.h"
#include "modules/operador/sessao_operador.h"
#include "shared/components/busca/busca_rota.h"
#include "shared/module/router.h"

namespace {

// The root's service when it binds one (with the fee sync service behind it).
std::shared_ptr<TaxaDeliveryService> servico(Injector& i)
{
    // When no service is bound, each call builds a new one.
    if (i.isBound<ITaxaDeliveryService>()) return i.get<ITaxaDeliveryService>();
    auto repositorio = i.isBound<ITaxaDeliveryRepositoryLocal>() ? i.get<ITaxaDeliveryRepositoryLocal>()
                                                                 : std::make_shared<TaxaDeliveryRepositoryLocal>();
    // Null is accepted here; the service throws only once a write has to go to the centralised
    // base.
    auto sinc = i.isBound<ITaxaDeliverySincService>() ? i.get<ITaxaDeliverySincService>() : nullptr;
    return std::make_shared<TaxaDeliveryService>(std::move(repositorio), std::move(sinc));
}

// An administrator is logged in, or nobody is and no operator exists.
std::function<bool()> administrador(Injector& i)
{
    // Without a session nobody counts as administrator, so the list has no add button and the form
    // is read-only.
    if (!i.isBound<ISessaoOperador>()) return [] { return false; };
    // Held weakly so that the check does not prolong the session; once the session is gone the
    // answer is false.
    std::weak_ptr<ISessaoOperador> app = i.get<ISessaoOperador>();
    return [app] {
        auto a = app.lock();
        return a && a->operadorAdmin();
    };
}

QWidget* lista(const RouteArgs& a, bool selecao)
{
    // The check runs once, as the page opens, so the add button does not follow a later change of
    // operator. The form's controller receives the function itself and asks again on each use.
    return new TaxaDeliveryBuscaPage(a.injector->get<TaxaDeliveryBuscaController>(), selecao, administrador(*a.injector)());
}

QWidget* cadastro(const RouteArgs& a)
{
    Injector& i = *a.injector;
    TaxaDeliveryCadastroController::Dependencias d;
    d.service = servico(i);
    d.lista = i.get<TaxaDeliveryBuscaController>();
    d.operadorAdmin = administrador(i);
    // Without a router, the closing callback stays empty.
    if (i.isBound<Router>()) {
        std::weak_ptr<Router> router = i.get<Router>();
        d.fechar = [router] {
            if (auto r = router.lock()) r->pop();
        };
    }
    std::optional<TaxaDeliveryDto> dto;
    const QVariant v = a.data.value(QStringLiteral("dto"));
    // Only a value of exactly this type is accepted. With a missing or different "dto" the form
    // opens on a new fee.
    if (v.metaType() == QMetaType::fromType<TaxaDeliveryDto>()) dto = v.value<TaxaDeliveryDto>();
    // Every opening starts from its own controller: "adicionar" from a new fee, "atualizar" from
    // the fee it was given.
    return new TaxaDeliveryCadastroPage(std::make_shared<TaxaDeliveryCadastroController>(std::move(d)), dto);
}

}  // namespace

void TaxaDeliveryModule::binds(Injector& injector)
{
    // Created on first use and then shared by every route below.
    injector.bindLazySingleton<TaxaDeliveryBuscaController>([](Injector& i) {
        return std::make_shared<TaxaDeliveryBuscaController>(servico(i), i.isBound<Router>() ? i.get<Router>() : nullptr,
                                                             rota());
    });
}

std::vector<ModuleRoute> TaxaDeliveryModule::routes() const
{
    // The last two routes use the same function: what decides between a new fee and an existing
    // one is the "dto" argument, not the path.
    return {
        ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) { return lista(a, false); }),
        ModuleRoute::child(QStringLiteral("buscar"), [](const RouteArgs& a) { return lista(a, true); }),
        ModuleRoute::child(QStringLiteral("atualizar"), &cadastro),
        ModuleRoute::child(QStringLiteral("adicionar"), &cadastro),
    };
}

QCoro::Task<std::optional<TaxaDeliveryDto>> TaxaDeliveryModule::selecionar()
{
    // Gives "/configuracoes/taxa_delivery/buscar". The path and the empty arguments are locals of
    // the coroutine, so they outlive the wait.
    const QString caminho = rota() + QStringLiteral("/buscar");
    const QVariantMap semArgumentos;
    std::optional<TaxaDeliveryDto> escolhida = co_await BuscaRota::selecionar<TaxaDeliveryDto>(caminho, semArgumentos);
    co_return escolhida;
}
