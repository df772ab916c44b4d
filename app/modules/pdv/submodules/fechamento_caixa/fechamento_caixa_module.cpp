/*
 * Builds the route table for the cash register screens. A route's builder runs when its page is
 * wanted: it takes the injector from the route arguments, fills the controller's dependency struct
 * with the services that are bound, and hands the controller to a new page. A service that is not
 * bound leaves its dependency at the default, so the same screens open in setups with fewer
 * services. The router and the operator session are held weakly by the callbacks, which do nothing
 * or answer false once those objects are gone.
 */
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_module.h"

#include <QPointer>

#include "modules/operador/sessao_operador.h"
#include "modules/administrativo/base_centralizada/services/i_dispositivo_cliente_service.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/pdv/submodules/fechamento_caixa/controllers/conferencia_fechamento_caixa_controller.h"
#include "modules/pdv/submodules/fechamento_caixa/controllers/fechamento_caixa_busca_controller.h"
#include "modules/pdv/submodules/fechamento_caixa/controllers/fechamento_caixa_controller.h"
#include "modules/pdv/submodules/fechamento_caixa/controllers/fechamento_caixa_impressao.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_service.h"
#include "modules/pdv/submodules/fechamento_caixa/pages/conferencia_fechamento_caixa_page.h"
#include "modules/pdv/submodules/fechamento_caixa/pages/fechamento_caixa_busca_page.h"
#include "modules/pdv/submodules/fechamento_caixa/pages/fechamento_caixa_page.h"
#include "shared/comprovante/i_comprovante_service.h"
#include "shared/module/injector.h"
#include "shared/module/router.h"
#include "shared/repositories/base_centralizada_context.h"

std::vector<ModuleRoute> FechamentoCaixaModule::routes() const
{
    // The dialog callback is copied into the closure, so the builder does not depend on this
    // module object still being alive when the page is opened.
    auto pagina = [abrir = abrirCaixa_](const RouteArgs& a) -> QWidget* {
        Injector& i = *a.injector;
        FechamentoCaixaController::Dependencias d;
        // The one dependency with a fallback: without a binding, a service is created for this
        // page.
        d.service = i.isBound<IFechamentoCaixaService>() ? i.get<IFechamentoCaixaService>() : FechamentoCaixaService::criar();
        if (i.isBound<IDadosEmpresaService>()) d.dadosEmpresa = i.get<IDadosEmpresaService>();
        d.abrirCaixaDialog = abrir;
        if (i.isBound<ISessaoOperador>()) {
            // Held weakly, so an open page does not prolong the operator session. Once the session
            // is gone the check below answers false.
            std::weak_ptr<ISessaoOperador> app = i.get<ISessaoOperador>();
            d.operadorAtendente = [app] {
                auto a = app.lock();
                return a && a->operadorAtendente();
            };
        }
        // Printing needs both services; with just one of them bound, the print callbacks are not
        // connected.
        if (i.isBound<IComprovanteService>() && i.isBound<IConfigComprovantesService>())
            FechamentoCaixaImpressao::ligar(d, i.get<IComprovanteService>(), i.get<IConfigComprovantesService>());
        if (i.isBound<Router>()) {
            std::weak_ptr<Router> router = i.get<Router>();
            d.abrirConferencia = [router](std::shared_ptr<FechamentoCaixaStore> sessao, EnumFormaPagamento forma, QString nome) {
                auto r = router.lock();
                if (!r) return;
                // The coroutine lambda captures nothing and takes the router and arguments as
                // parameters. Parameters are copied into the coroutine frame, while captures would
                // die with the temporary lambda at its first suspension. The strong pointer in the
                // frame keeps the router alive until the push ends.
                detach([](std::shared_ptr<Router> r, QVariantMap args) -> QCoro::Task<void> {
                    QCoro::Task<QVariant> aberta = r->push(QStringLiteral("./conferencia_fechamento_caixa"), args);
                    co_await std::move(aberta);
                }(r, {{QStringLiteral("fechamento_caixa"), QVariant::fromValue(sessao)},
                      {QStringLiteral("forma_pagamento"), QVariant::fromValue(forma)},
                      {QStringLiteral("nome_dispositivo"), nome}}));
            };
        }
        // Tells an absent or null argument, which gives nullopt, from an empty string, which is
        // passed on as a value.
        auto texto = [&a](const char* chave) -> std::optional<QString> {
            const QVariant v = a.data.value(QString::fromLatin1(chave));
            return v.isValid() && !v.isNull() ? std::optional<QString>(v.toString()) : std::nullopt;
        };
        const QVariant ro = a.data.value(QStringLiteral("read_only"));
        // Absent arguments: this device, no device name, read-only.
        return new FechamentoCaixaPage(std::make_shared<FechamentoCaixaController>(std::move(d)), texto("id_dispositivo"),
                                       texto("nome_dispositivo"), ro.isValid() ? ro.toBool() : true);
    };
    // The session store arrives as a shared pointer inside the arguments, so this page works on
    // the same object as the page that opened it. The keys must match those written by
    // abrirConferencia above.
    auto conferencia = [](const RouteArgs& a) -> QWidget* {
        Injector& i = *a.injector;
        ConferenciaFechamentoCaixaController::Dependencias d;
        if (i.isBound<IDadosEmpresaService>()) d.dadosEmpresa = i.get<IDadosEmpresaService>();
        if (i.isBound<IComprovanteService>() && i.isBound<IConfigComprovantesService>())
            FechamentoCaixaImpressao::ligar(d, i.get<IComprovanteService>(), i.get<IConfigComprovantesService>());
        // The three arguments are required: every caller passes them.
        return new ConferenciaFechamentoCaixaPage(std::make_shared<ConferenciaFechamentoCaixaController>(std::move(d)),
                                                  a.data.value(QStringLiteral("fechamento_caixa")).value<std::shared_ptr<FechamentoCaixaStore>>(),
                                                  a.data.value(QStringLiteral("forma_pagamento")).value<EnumFormaPagamento>(),
                                                  a.data.value(QStringLiteral("nome_dispositivo")).toString());
    };
    auto busca = [](const RouteArgs& a) -> QWidget* {
        Injector& i = *a.injector;
        FechamentoCaixaBuscaController::Dependencias d;
        if (i.isBound<IDispositivoClienteService>()) d.dispositivos = i.get<IDispositivoClienteService>();
        // Passed as functions, so the controller reads the context at the time it asks and not
        // when the page is built.
        d.baseAtivada = [] { return BaseCentralizadaContext::ativada(); };
        d.idDispositivo = [] { return BaseCentralizadaContext::idDispositivo(); };
        if (i.isBound<Router>()) {
            std::weak_ptr<Router> router = i.get<Router>();
            d.abrir = [router](const QString& rota, const QVariantMap& args) {
                auto r = router.lock();
                if (!r) return;
                detach([](std::shared_ptr<Router> r, QString rota, QVariantMap args) -> QCoro::Task<void> {
                    QCoro::Task<QVariant> aberta = r->push(rota, args);
                    co_await std::move(aberta);
                }(r, rota, args));
            };
            // Posted: the list may give way while the router is still showing it.
            d.substituir = [router](const QString& rota, const QVariantMap& args) {
                auto r = router.lock();
                if (!r) return;
                // Resolved before posting: by the time the queued call runs, the router may stand
                // elsewhere and a relative route would lead to another place.
                const QString absoluta = r->absolute(rota);
                // With the router as context object, Qt drops the queued call if the router is
                // destroyed first. The closure keeps just the weak pointer and locks it again when
                // it runs.
                QMetaObject::invokeMethod(
                    r.get(), [router, absoluta, args] { if (auto rr = router.lock()) rr->pushReplacement(absoluta, args); },
                    Qt::QueuedConnection);
            };
        }
        return new FechamentoCaixaBuscaPage(std::make_shared<FechamentoCaixaBuscaController>(std::move(d)));
    };
    // Both totals routes share one builder; what the page shows depends on the arguments it is
    // given. The last path is the one abrirConferencia pushes by its relative name.
    return {ModuleRoute::child(QStringLiteral("/"), busca),
            ModuleRoute::child(QStringLiteral("/totais_caixa_dispositivos"), pagina),
            ModuleRoute::child(QStringLiteral("/totais_caixa"), pagina),
            ModuleRoute::child(QStringLiteral("/conferencia_fechamento_caixa"), conferencia)};
}
