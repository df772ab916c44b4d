/*
 * Wires the service fee screens: binds one list controller and maps four routes to two page
 * builders. The list pages and the form ask the injector for the same list controller, which is
 * how a fee saved or deleted in the form reaches the list. Services, session and router are looked
 * up when a page or controller is built, with a fallback for each that is not bound.
 */
#include "modules/administrativo/config_taxa_servico/config_taxa_servico_module.h"

#include "modules/operador/sessao_operador.h"
#include "modules/administrativo/config_taxa_servico/controllers/config_taxa_servico_busca_controller.h"
#include "modules/administrativo/config_taxa_servico/controllers/config_taxa_servico_cadastro_controller.h"
#include "modules/administrativo/config_taxa_servico/pages/config_taxa_servico_busca_page.h"
#include "modules/administrativo/config_taxa_servico/pages/config_taxa_servico_cadastro_page.h"
#include "modules/administrativo/config_taxa_servico/services/taxa_servico_service.h"
#include "shared/module/router.h"

namespace {

// Without a bound service, each call builds a new one over the local repository.
std::shared_ptr<TaxaServicoService> servico(Injector& i)
{
    if (i.isBound<ITaxaServicoService>()) return i.get<ITaxaServicoService>();
    return std::make_shared<TaxaServicoService>(std::make_shared<TaxaServicoRepositoryLocal>(), nullptr);
}

// Returns a question, not an answer: the session is asked at each call. It is held weakly, so this
// function does not keep it alive, and an unbound or vanished session counts as not an
// administrator.
std::function<bool()> administrador(Injector& i)
{
    if (!i.isBound<ISessaoOperador>()) return [] { return false; };
    std::weak_ptr<ISessaoOperador> app = i.get<ISessaoOperador>();
    return [app] {
        auto a = app.lock();
        return a && a->operadorAdmin();
    };
}

QWidget* lista(const RouteArgs& a, bool selecao)
{
    // The question is asked once here, so the add button reflects the operator at the moment the
    // page is built; the form keeps the function and asks again on each save or delete.
    return new ConfigTaxaServicoBuscaPage(a.injector->get<ConfigTaxaServicoBuscaController>(), selecao, administrador(*a.injector)());
}

QWidget* cadastro(const RouteArgs& a)
{
    Injector& i = *a.injector;
    ConfigTaxaServicoCadastroController::Dependencias d;
    d.service = servico(i);
    d.lista = i.get<ConfigTaxaServicoBuscaController>();
    d.operadorAdmin = administrador(i);
    if (i.isBound<Router>()) {
        // The close callback must not keep the router alive; once the router is gone, closing does
        // nothing.
        std::weak_ptr<Router> router = i.get<Router>();
        d.fechar = [router] {
            if (auto r = router.lock()) r->pop();
        };
    }
    std::optional<TaxaServicoDto> dto;
    const QVariant v = a.data.value(QStringLiteral("dto"));
    // The type must match exactly. A missing "dto" yields an invalid QVariant, which fails the
    // test and leaves the form on a new fee.
    if (v.metaType() == QMetaType::fromType<TaxaServicoDto>()) dto = v.value<TaxaServicoDto>();
    // Every opening starts from its own controller: "adicionar" from a new fee, "atualizar" from
    // the fee it was given.
    return new ConfigTaxaServicoCadastroPage(std::make_shared<ConfigTaxaServicoCadastroController>(std::move(d)), dto);
}

}  // namespace

void ConfigTaxaServicoModule::binds(Injector& injector)
{
    injector.bindLazySingleton<ConfigTaxaServicoBuscaController>([](Injector& i) {
        return std::make_shared<ConfigTaxaServicoBuscaController>(servico(i), i.isBound<Router>() ? i.get<Router>() : nullptr, rota());
    });
}

std::vector<ModuleRoute> ConfigTaxaServicoModule::routes() const
{
    return {
        ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) { return lista(a, false); }),
        ModuleRoute::child(QStringLiteral("buscar"), [](const RouteArgs& a) { return lista(a, true); }),
        ModuleRoute::child(QStringLiteral("atualizar"), &cadastro),
        ModuleRoute::child(QStringLiteral("adicionar"), &cadastro),
    };
}
