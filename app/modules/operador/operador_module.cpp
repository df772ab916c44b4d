/*
 * Builds the operator pages and wires their dependencies: route paths are mapped to functions that
 * create a page with its controller, and binds() registers what those functions take from the
 * injector. The list page and the edit page resolve the same lazily created search controller,
 * which is how an edit can reach the list it was opened from. Login and permissions are nested
 * modules with bindings of their own, while the password reset is a plain child route. The
 * session, the configuration and the operator service are resolved here but not bound here, so
 * they must be registered before a route is built.
 */
#include "modules/operador/operador_module.h"

#include "modules/administrativo/dados_empresa/empresa_atual.h"
#include "modules/app_config/estado_aplicacao.h"
#include "modules/operador/sessao_operador.h"
#include "modules/app_config/app_config_service.h"
#include "modules/operador/cadastro/operador_busca_controller.h"
#include "modules/operador/cadastro/operador_cadastro_controller.h"
#include "modules/operador/cadastro/operador_cadastro_page.h"
#include "modules/operador/login/login_controller.h"
#include "modules/operador/login/login_page.h"
#include "modules/operador/permissoes/permissoes_controller.h"
#include "modules/operador/permissoes/permissoes_page.h"
#include "modules/operador/recuperar_senha/recuperar_senha_controller.h"
#include "modules/operador/recuperar_senha/recuperar_senha_page.h"
#include "modules/operador/services/operador_service.h"
#include "modules/operador/services/permissoes_service.h"
#include "shared/classes/toast_host.h"
#include "shared/exceptions/app_exception.h"
#include "shared/module/router.h"

namespace {
// The injector knows the service by its interface, while the edit and reset controllers take the
// concrete class, hence the downcast. With another implementation bound the cast gives null, and
// this throws instead of passing a null service on.
std::shared_ptr<OperadorService> servicoOperadores(Injector& i)
{
    auto s = std::dynamic_pointer_cast<OperadorService>(i.get<IOperadorService>());
    if (!s) throw AppException(QStringLiteral("O serviço de usuários não está disponível."));
    return s;
}

// Serves both "/" and "/buscar"; selecao is the only difference between them, false for the first
// and true for the second.
QWidget* listaOperadores(const RouteArgs& a, bool selecao)
{
    auto controller = a.injector->get<OperadorBuscaController>();
    auto* page = new DefaultList<OperadorDto>(
        controller, [](const OperadorDto& o) { return DefaultListItem<OperadorDto>{OperadorBuscaController::tile(o), o, {}}; }, selecao,
        QStringLiteral("Usuários"));
    page->setObjectName(QStringLiteral("operadorBuscaPage"));
    return page;
}

// Shared by "/adicionar", "/atualizar" and "/primeiros_passos"; only the last one passes
// primeirosPassos as true.
QWidget* cadastroOperador(const RouteArgs& a, bool primeirosPassos)
{
    Injector& i = *a.injector;
    // The session goes in as a raw pointer, so the controller does not keep it alive and the bound
    // instance has to outlive the page.
    auto c = std::make_shared<OperadorCadastroController>(servicoOperadores(i), i.get<OperadorBuscaController>(),
                                                          i.get<IAppConfigService>(), i.get<ISessaoOperador>().get());
    OperadorCadastroPage::Argumentos args;
    args.primeirosPassos = primeirosPassos;
    // A missing argument gives an invalid QVariant, whose toBool() is false, so the caller has to
    // grant this explicitly.
    args.podeSalvarCaixaOuAtendente = a.data.value(QStringLiteral("pode_salvar_usuario_como_caixa_ou_atendente")).toBool();
    // The argument, not the route, decides between adding and editing: "/adicionar" and
    // "/atualizar" run the same code, and only a valid OperadorDto under "operador" loads the
    // record and sets editando.
    if (const QVariant o = a.data.value(QStringLiteral("operador")); o.canConvert<OperadorDto>() && o.isValid()) {
        c->editar(o.value<OperadorDto>());
        args.editando = true;
    }
    return new OperadorCadastroPage(c, args);
}
}  // namespace

void OperadorModule::binds(Injector& injector)
{
    // One per module opening: the edit pages opened from the list notify it.
    injector.bindLazySingleton<OperadorBuscaController>([](Injector& i) {
        auto c = std::make_shared<OperadorBuscaController>(i.get<IOperadorService>(), i.get<ISessaoOperador>().get());
        // The callback holds the router weakly so that this controller does not prolong its life.
        // With no router bound the pointer stays empty, lock() fails and abrir returns without
        // opening anything.
        std::weak_ptr<Router> router;
        if (i.isBound<Router>()) router = i.get<Router>();
        c->abrir = [router](const QString& rota, const QVariantMap& args) -> QCoro::Task<void> {
            // The locked pointer lives in the coroutine frame and keeps the router alive until the
            // pushed page returns. The captured router and the reference parameters are read
            // before the co_await; a lambda coroutine does not copy its captures, so they should
            // not be used after it.
            auto r = router.lock();
            if (!r) co_return;
            QCoro::Task<QVariant> aberta = r->push(rota, args);
            co_await std::move(aberta);
        };
        return c;
    });
}

std::vector<ModuleRoute> OperadorModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) { return listaOperadores(a, false); }),
            ModuleRoute::child(QStringLiteral("/buscar"), [](const RouteArgs& a) { return listaOperadores(a, true); }),
            ModuleRoute::child(QStringLiteral("/adicionar"), [](const RouteArgs& a) { return cadastroOperador(a, false); }),
            ModuleRoute::child(QStringLiteral("/atualizar"), [](const RouteArgs& a) { return cadastroOperador(a, false); }),
            ModuleRoute::child(QStringLiteral("/primeiros_passos"), [](const RouteArgs& a) { return cadastroOperador(a, true); }),
            ModuleRoute::child(QStringLiteral("/recuperar_senha"), [](const RouteArgs& a) -> QWidget* {
                Injector& i = *a.injector;
                // LoginService is bound in the nested LoginModule, so this route makes its own
                // instance instead of asking the injector.
                auto c = std::make_shared<RecuperarSenhaController>(servicoOperadores(i), std::make_shared<LoginService>(),
                                                                    i.get<IAppConfigService>(), i.get<ISessaoOperador>().get());
                // Must be set before the page is built, because its constructor reads the name
                // from it. A missing argument leaves a default OperadorDto.
                c->operador = a.data.value(QStringLiteral("operador")).value<OperadorDto>();
                return new RecuperarSenhaPage(c);
            }),
            ModuleRoute::nested(QStringLiteral("/login"), [] { return std::make_shared<LoginModule>(); }),
            ModuleRoute::nested(QStringLiteral("/permissoes"), [] { return std::make_shared<PermissoesModule>(); })};
}

void LoginModule::binds(Injector& injector)
{
    // Created at the first request; the login route resolves it through the same type.
    injector.bindLazySingleton<LoginService>([] { return std::make_shared<LoginService>(); });
}

std::vector<ModuleRoute> LoginModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) {
        Injector& i = *a.injector;
        // One controller per opening: nothing typed survives the page.
        auto controller = std::make_shared<LoginController>(i.get<LoginService>(), i.get<IOperadorService>(),
                                                            i.get<IAppConfigService>(),
                                                            LoginEstadoGlobal(i.get<ISessaoOperador>().get(), i.get<IEmpresaAtual>().get(),
                                                                              i.get<IEstadoAplicacao>().get()));
        // The page receives a weak pointer, which is empty when no router is bound.
        std::weak_ptr<Router> router;
        if (i.isBound<Router>()) router = i.get<Router>();
        auto* page = new LoginPage(controller, router, a.data.value(QStringLiteral("ir_para_relatorios")).toBool());
        // The toast host is optional too, but get() is called only after isBound(), so a missing
        // binding just leaves the page without one.
        if (i.isBound<IToastHost>()) page->setAvisos(i.get<IToastHost>());
        return page;
    })};
}

void PermissoesModule::binds(Injector& injector)
{
    // One controller per opening; the service is the root's, which the global state reads too.
    injector.bindFactory<PermissoesController>([](Injector& i) {
        return std::make_shared<PermissoesController>(i.get<IPermissoesService>(), i.get<ISessaoOperador>().get());
    });
}

std::vector<ModuleRoute> PermissoesModule::routes() const
{
    return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) {
        return new PermissoesPage(a.injector->get<PermissoesController>());
    })};
}
