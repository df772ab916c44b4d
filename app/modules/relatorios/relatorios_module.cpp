/*
 * Builds the routes under the reports hub and puts a role check in front of their pages. The hub's
 * page is wrapped directly, while a report's routes are wrapped one by one, with a decorator
 * carrying the check down into nested modules. The check runs when a page is about to be built, on
 * the operator session found through that page's injector, and refuses by throwing. The hub's
 * controller receives company, route lookup and navigation as callbacks, so it depends on none of
 * them directly.
 */
#include "modules/relatorios/relatorios_module.h"

#include "modules/administrativo/dados_empresa/empresa_atual.h"
#include "modules/operador/sessao_operador.h"
#include "modules/dashboard/dashboard_module.h"
#include "modules/relatorios/relatorios_controller.h"
#include "modules/relatorios/relatorios_page.h"
#include "modules/relatorios/submodules/comissoes/comissoes_rel_module.h"
#include "modules/relatorios/submodules/contas_receber/contas_receber_module.h"
#include "modules/relatorios/submodules/estoque/estoque_rel_module.h"
#include "modules/relatorios/submodules/estoque_balanco/estoque_balanco_module.h"
#include "modules/relatorios/submodules/estoque_minimo/estoque_minimo_module.h"
#include "modules/relatorios/submodules/evolucao_vendas/evolucao_vendas_module.h"
#include "modules/relatorios/submodules/exportar_xml/exportar_xml_module.h"
#include "modules/relatorios/submodules/margem_bruta_sobre_vendas/margem_bruta_sobre_vendas_module.h"
#include "modules/relatorios/submodules/notas_fiscais/notas_fiscais_rel_module.h"
#include "modules/relatorios/submodules/taxas_por_atendimento/taxas_por_atendimento_module.h"
#include "modules/relatorios/submodules/totais_por_forma_pagamento/totais_por_forma_pagamento_rel_module.h"
#include "modules/relatorios/submodules/vendas/vendas_rel_module.h"
#include "modules/relatorios/submodules/vendas_por_produto/vendas_por_produto_module.h"
#include "shared/exceptions/app_exception.h"
#include "shared/module/injector.h"
#include "shared/module/router.h"
#include "shared/services/logger.h"

namespace {

// Takes its arguments by value, because a reference could dangle once the coroutine suspends. The
// locked router stays in the coroutine's frame and so lives until the pushed route's task ends;
// that route's result is dropped. If the router is already gone, nothing opens.
QCoro::Task<void> abrirRota(std::weak_ptr<Router> router, QString rota)
{
    auto r = router.lock();
    if (!r) co_return;
    QCoro::Task<QVariant> aberta = r->push(rota, {});
    co_await std::move(aberta);
}

// Wraps a page builder so that the check runs at every call, before the page is made; when it
// throws, no widget has been created.
std::function<QWidget*(const RouteArgs&)> protegida(std::function<QWidget*(const RouteArgs&)> pagina)
{
    return [pagina = std::move(pagina)](const RouteArgs& a) -> QWidget* {
        Injector* i = a.injector;
        // The raw pointer is good for this call only: the shared pointer returned by get() lives
        // until the end of the statement. Without a bound session the check receives null.
        RelatoriosModule::verificarPermissao(i && i->isBound<ISessaoOperador>() ? i->get<ISessaoOperador>().get() : nullptr);
        return pagina(a);
    };
}

// A report module whose every page, its nested modules' included, passes the guard first.
class ModuloProtegido : public Module {
public:
    // The module must not be null, as every method forwards to it without a test.
    explicit ModuloProtegido(std::shared_ptr<Module> m) : m_(std::move(m)) {}
    std::vector<std::shared_ptr<Module>> imports() const override { return m_->imports(); }
    void binds(Injector& injector) override { m_->binds(injector); }
    void exportedBinds(Injector& injector) override { m_->exportedBinds(injector); }
    std::vector<ModuleRoute> routes() const override
    {
        std::vector<ModuleRoute> out;
        for (ModuleRoute r : m_->routes()) out.push_back(proteger(std::move(r)));
        return out;
    }
    static ModuleRoute proteger(ModuleRoute r)
    {
        // A route without a page builder is left without one; wrapping an empty function would
        // make it look like a route with a page.
        if (r.page) r.page = protegida(std::move(r.page));
        if (r.module) {
            auto fazer = std::move(r.module);
            // Wraps the nested module when its factory is called. Its routes() goes through
            // proteger again, so the guard reaches pages at any depth of nesting.
            r.module = [fazer] { return std::make_shared<ModuloProtegido>(fazer()); };
        }
        return r;
    }

private:
    std::shared_ptr<Module> m_;
};

QWidget* paginaRelatorios(const RouteArgs& a)
{
    Injector& i = *a.injector;
    std::shared_ptr<IEmpresaAtual> app = i.isBound<IEmpresaAtual>() ? i.get<IEmpresaAtual>() : nullptr;
    std::weak_ptr<Router> router = i.isBound<Router>() ? std::weak_ptr<Router>(i.get<Router>()) : std::weak_ptr<Router>();
    RelatoriosController::Dependencias d;
    // The callbacks live as long as the controller, so they hold the company and the router weakly
    // and do not prolong their lives. With the company object gone, or no record in it, the answer
    // is false.
    std::weak_ptr<IEmpresaAtual> fraco = app;
    d.isPessoaJuridica = [fraco] {
        auto app = fraco.lock();
        if (!app) return false;
        const std::optional<DadosEmpresaDto>& empresa = app->dadosEmpresa.peek();
        return empresa && empresa->isPessoaJuridica();
    };
    d.rotaExiste = &DashboardModule::rotaExiste;
    d.abrir = [router](const QString& rota) { return abrirRota(router, rota); };
    return new RelatoriosPage(std::make_shared<RelatoriosController>(std::move(d)));
}

}  // namespace

void RelatoriosModule::verificarPermissao(const ISessaoOperador* app)
{
    if (!app) return;
    if (app->semOperadores()) return;
    const std::optional<OperadorDto>& operador = app->operador.peek();
    // With operators registered but nobody logged in, the check passes as well; only the role
    // caixa goes on to the refusal.
    if (!operador || operador->funcao != EnumFuncaoOperador::caixa) return;
    // Named so that the same exception is first logged and then thrown.
    const AppException recusa(QStringLiteral("Usuário caixa não tem permissão para acessar os relatórios."));
    Logger::saveLogFile(recusa, Logger::currentStackTrace());
    throw recusa;
}

// The names are relative to the hub and must equal the last part of the paths in
// RelatoriosMenu::entradas(): "vendas" here serves "/relatorios/vendas" there. A module is created
// when its factory is called, not when this list is built.
std::vector<ModuleRoute> RelatoriosModule::relatorios()
{
    return {
        ModuleRoute::nested(QStringLiteral("vendas"), [] { return std::make_shared<VendasRelModule>(); }),
        ModuleRoute::nested(QStringLiteral("vendas_por_produto"), [] { return std::make_shared<VendasPorProdutoModule>(); }),
        ModuleRoute::nested(QStringLiteral("margem_bruta_sobre_vendas"), [] { return std::make_shared<MargemBrutaSobreVendasModule>(); }),
        ModuleRoute::nested(QStringLiteral("evolucao_vendas"), [] { return std::make_shared<EvolucaoVendasModule>(); }),
        ModuleRoute::nested(QStringLiteral("notas_fiscais"), [] { return std::make_shared<NotasFiscaisRelModule>(); }),
        ModuleRoute::nested(QStringLiteral("exportar_xml"), [] { return std::make_shared<ExportarXmlModule>(); }),
        ModuleRoute::nested(QStringLiteral("rel_estoque"), [] { return std::make_shared<EstoqueRelModule>(); }),
        ModuleRoute::nested(QStringLiteral("estoque_balanco"), [] { return std::make_shared<EstoqueBalancoModule>(); }),
        ModuleRoute::nested(QStringLiteral("estoque_minimo"), [] { return std::make_shared<EstoqueMinimoModule>(); }),
        ModuleRoute::nested(QStringLiteral("comissoes"), [] { return std::make_shared<ComissoesRelModule>(); }),
        ModuleRoute::nested(QStringLiteral("taxas_servico"), [] { return std::make_shared<TaxasPorAtendimentoModule>(); }),
        ModuleRoute::nested(QStringLiteral("contas_receber"), [] { return std::make_shared<ContasReceberModule>(); }),
        ModuleRoute::nested(QStringLiteral("totais_por_forma_pagamento"), [] { return std::make_shared<TotaisPorFormaPagamentoRelModule>(); }),
    };
}

std::vector<ModuleRoute> RelatoriosModule::routes() const
{
    std::vector<ModuleRoute> out{ModuleRoute::child(QStringLiteral("/"), protegida(&paginaRelatorios))};
    // relatorios() returns the routes bare and the guard is added here, so a report added there
    // gets it with no further step.
    for (ModuleRoute r : relatorios()) out.push_back(ModuloProtegido::proteger(std::move(r)));
    return out;
}
