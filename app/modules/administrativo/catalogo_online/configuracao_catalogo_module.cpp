/*
 * Registers the controllers behind the online catalogue and digital menu settings and maps each
 * route path to the page that uses them. binds only records lazy recipes, so a controller and the
 * services behind it come into being when a route first asks the injector for them. A route
 * builder then joins that controller with the settings store carried in the route arguments, or
 * with a new store when none was passed. The helpers above the class fill in fallbacks for
 * services that the injector may not have.
 */
#include "modules/administrativo/catalogo_online/configuracao_catalogo_module.h"

#include <QPointer>

#include "modules/administrativo/base_centralizada/services/i_dispositivo_cliente_service.h"
#include "modules/administrativo/catalogo_online/components/catalogo_componentes.h"
#include "modules/administrativo/catalogo_online/controllers/configuracao_catalogo_controllers.h"
#include "modules/administrativo/catalogo_online/pages/canal_catalogo_page.h"
#include "modules/administrativo/catalogo_online/pages/horario_atendimento_page.h"
#include "modules/administrativo/catalogo_online/pages/identificacao_page.h"
#include "modules/administrativo/catalogo_online/pages/opcoes_catalogo_pages.h"
#include "modules/administrativo/config_conta_digital/conta_digital_config_module.h"
#include "modules/administrativo/dados_empresa/dados_empresa_controller.h"
#include "modules/produto/services/produto_service.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "shared/components/camera/crop_image_widget.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/plugins/share_services.h"
#include "shared/repositories/base_centralizada_context.h"

namespace {

// Turns a binding that may be absent into a null pointer, so each caller can pick its own fallback
// or pass the null on.
template <typename I>
std::shared_ptr<I> seLigado(Injector& i)
{
    return i.isBound<I>() ? i.get<I>() : nullptr;
}

// Runs once for each controller that is built. When the root has no settings service, each of them
// therefore gets a separate service instance instead of a shared one.
CatalogoAmbiente ambiente(Injector& i)
{
    CatalogoAmbiente a;
    // The root's service is the one the poller and the order import share.
    a.service = seLigado<IConfiguracaoCatalogoService>(i);
    if (!a.service) {
        ConfiguracaoCatalogoService::Dependencias d;
        d.repository = std::make_shared<ConfiguracaoCatalogoRepositoryLocal>();
        d.sinc = seLigado<ICatalogoOnlineSincService>(i);
        d.produtos = std::make_shared<ProdutoService>(std::make_shared<ProdutoRepositoryLocal>(), nullptr);
        a.service = std::make_shared<ConfiguracaoCatalogoService>(std::move(d));
    }
    // Passed as functions and not as values, because the controllers are singletons: they ask for
    // the state at the moment of use, not the one that held when they were created.
    a.baseAtiva = [] { return BaseCentralizadaContext::ativada(); };
    a.idDispositivo = [] { return BaseCentralizadaContext::idDispositivo(); };
    return a;
}

CatalogoPlataforma plataforma(Injector& i)
{
    CatalogoPlataforma p;
    p.urls = seLigado<IUrlOpener>(i);
    // The opener belongs to the default share services, so the pointer gets a deleter that does
    // nothing; a plain shared_ptr would delete an object it doesn't own.
    if (!p.urls) p.urls = std::shared_ptr<IUrlOpener>(&defaultShareServices().urls, [](IUrlOpener*) {});
    p.clipboard = seLigado<IAreaTransferencia>(i);
    if (!p.clipboard) p.clipboard = std::make_shared<AreaTransferenciaSistema>();
    return p;
}

// The result is never taken from a wrong type or a null pointer: the variant must hold exactly a
// CatalogoStorePtr, and a null one falls through to a new store. The route builders rely on this
// when they dereference the result at once.
CatalogoStorePtr storeDe(const RouteArgs& a)
{
    const QVariant v = a.data.value(QStringLiteral("store"));
    if (v.metaType() == QMetaType::fromType<CatalogoStorePtr>())
        if (CatalogoStorePtr s = v.value<CatalogoStorePtr>()) return s;
    return CatalogoStorePtr(ConfiguracaoCatalogoFactory::newStore());
}

// A page that is not mounted (a route this build lacks) is said so, not failed.
QCoro::Task<QVariant> abrirSeExiste(QPointer<QWidget> contexto, QString rota, QVariantMap args)
{
    // The page may be gone by the time its callback runs. The QPointer is then null and the caller
    // gets an invalid QVariant, the same answer as for a route that doesn't resolve.
    Router* router = contexto ? Router::of(contexto) : nullptr;
    if (!router) co_return QVariant();
    const QString absoluta = router->absolute(rota);
    // Asked before the push, with the absolute form of the path, so that the missing route ends in
    // a dialog and not in a navigation error.
    if (!router->resolves(absoluta)) {
        QCoro::Task<void> aviso = ErrorDialog::show(contexto, QStringLiteral("Esta configuração ainda não está disponível nesta versão."));
        co_await std::move(aviso);
        co_return QVariant();
    }
    QCoro::Task<QVariant> aberta = router->push(absoluta, args);
    co_return co_await std::move(aberta);
}

}  // namespace

void ConfiguracaoCatalogoModule::binds(Injector& injector)
{
    injector.bindLazySingleton<CatalogoOnlineController>([](Injector& i) {
        return std::make_shared<CatalogoOnlineController>(ambiente(i));
    });
    injector.bindLazySingleton<MenuDigitalController>([](Injector& i) {
        return std::make_shared<MenuDigitalController>(ambiente(i));
    });
    injector.bindLazySingleton<IdentificacaoController>([](Injector& i) { return std::make_shared<IdentificacaoController>(ambiente(i)); });
    injector.bindLazySingleton<HorarioAtendimentoController>(
        [](Injector& i) { return std::make_shared<HorarioAtendimentoController>(ambiente(i)); });
    // Bound under the interface, which is the type the payment-methods factory below asks for; the
    // cast makes the lambda return that pointer type.
    injector.bindLazySingleton<IPagamentoAntecipadoCatalogo>([](Injector&) {
        return std::static_pointer_cast<IPagamentoAntecipadoCatalogo>(std::make_shared<PagamentoAntecipadoCatalogoLocal>());
    });
    injector.bindLazySingleton<FormasPagamentoController>([](Injector& i) {
        return std::make_shared<FormasPagamentoController>(ambiente(i), i.get<IPagamentoAntecipadoCatalogo>());
    });
    injector.bindLazySingleton<OpcoesEntregaController>([](Injector& i) { return std::make_shared<OpcoesEntregaController>(ambiente(i)); });
    // The device service is optional here. OpcoesPedidoController::load tests it for null and then
    // skips reading the devices.
    injector.bindLazySingleton<OpcoesPedidoCatalogoOnlineController>([](Injector& i) {
        return std::make_shared<OpcoesPedidoCatalogoOnlineController>(ambiente(i), seLigado<IDispositivoClienteService>(i));
    });
    injector.bindLazySingleton<OpcoesPedidoMenuDigitalController>([](Injector& i) {
        return std::make_shared<OpcoesPedidoMenuDigitalController>(ambiente(i), seLigado<IDispositivoClienteService>(i));
    });
    // Tests give the editor their own file picker.
    injector.bindFactory<CropImageController>([](Injector& i) { return std::make_shared<CropImageController>(seLigado<IImagemFilePicker>(i)); });
}

std::vector<ModuleRoute> ConfiguracaoCatalogoModule::routes() const
{
    return {
        ModuleRoute::child(QStringLiteral("catalogo_online"), [](const RouteArgs& a) -> QWidget* {
            return new CatalogoOnlinePage(a.injector->get<CatalogoOnlineController>(), plataforma(*a.injector));
        }),
        ModuleRoute::child(QStringLiteral("menu_digital"), [](const RouteArgs& a) -> QWidget* {
            return new MenuDigitalPage(a.injector->get<MenuDigitalController>(), plataforma(*a.injector));
        }),
        ModuleRoute::child(QStringLiteral("identificacao"), [](const RouteArgs& a) -> QWidget* {
            // Without the argument the page opens for the catalogue; the digital menu has to pass
            // false.
            const bool catalogo = a.data.value(QStringLiteral("catalogo"), true).toBool();
            // The temporary pointer lives only until the end of this statement. With the new-store
            // fallback it's the sole owner, so the store must be copied if it's needed later.
            return new IdentificacaoPage(a.injector->get<IdentificacaoController>(), *storeDe(a), catalogo);
        }),
        ModuleRoute::child(QStringLiteral("horario_atendimento"), [](const RouteArgs& a) -> QWidget* {
            return new HorarioAtendimentoPage(a.injector->get<HorarioAtendimentoController>(), *storeDe(a));
        }),
        ModuleRoute::child(QStringLiteral("formas_pagamento"), [](const RouteArgs& a) -> QWidget* {
            // Built with an empty callback first, because the callback needs the finished page as
            // its context. Capturing a QPointer and not the raw page keeps a late call from
            // reaching a destroyed widget.
            auto* page = new FormasPagamentoPage(a.injector->get<FormasPagamentoController>(), *storeDe(a), {});
            QPointer<QWidget> contexto(page);
            page->setAbrir([contexto](QString rota, QVariantMap args) { return abrirSeExiste(contexto, std::move(rota), std::move(args)); });
            return page;
        }),
        ModuleRoute::child(QStringLiteral("opcoes_entrega"), [](const RouteArgs& a) -> QWidget* {
            return new OpcoesEntregaPage(a.injector->get<OpcoesEntregaController>(), *storeDe(a));
        }),
        ModuleRoute::child(QStringLiteral("opcoes_pedido_catalogo"), [](const RouteArgs& a) -> QWidget* {
            // This page takes the shared pointer itself, matching OpcoesPedidoController::load, a
            // coroutine that holds the store by value.
            auto* page = new OpcoesPedidoPage(a.injector->get<OpcoesPedidoCatalogoOnlineController>(), storeDe(a), {});
            QPointer<QWidget> contexto(page);
            page->setAbrirDadosEmpresa([contexto] {
                if (!contexto) return;
                DadosEmpresaArgsPage args;
                args.focarTelefone = true;
                // The coroutine lambda captures nothing and takes its data as parameters.
                // Parameters are copied into the coroutine frame, while captures would die with
                // this temporary lambda at the end of the statement, before the pushed page
                // returns.
                detach([](QPointer<QWidget> c, QVariantMap m) -> QCoro::Task<void> {
                    QCoro::Task<QVariant> t = abrirSeExiste(c, QStringLiteral("/dados_empresa/"), m);
                    co_await std::move(t);
                }(contexto, args.toMap()));
            });
            return page;
        }),
        ModuleRoute::child(QStringLiteral("opcoes_pedido_menu_digital"), [](const RouteArgs& a) -> QWidget* {
            return new OpcoesPedidoPage(a.injector->get<OpcoesPedidoMenuDigitalController>(), storeDe(a), {});
        }),
        CropImageWidget::route(),
        ModuleRoute::nested(QString::fromLatin1(kRotaContaDigital), [] { return std::make_shared<ContaDigitalConfigModule>(); }),
    };
}
