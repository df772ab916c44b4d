/*
 * Wires the print-point screens into the application. Binding registers one lazy service and one
 * lazy list controller; the routes then build pages from them, with the list and the lookup
 * sharing that controller and each registration page getting a new controller of its own. Services
 * that may not be bound are passed as null or replaced by a local one. Separately, a hook for the
 * print step turns a print-point failure into a button that opens that point's settings and
 * afterwards brings the step dialog back.
 */
#include "modules/administrativo/ponto_impressao_config/ponto_impressao_config_module.h"

#include <QPointer>
#include <QPushButton>

#include "modules/coleta_dados/coleta_dados_util.h"
#include "modules/companheiros/vinculacao_companheiro.h"
#include "modules/administrativo/dados_empresa/empresa_atual.h"
#include "modules/app_config/estado_aplicacao.h"
#include "modules/administrativo/base_centralizada/stores/base_centralizada_store.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/ponto_impressao_config/controllers/ponto_impressao_config_busca_controller.h"
#include "modules/administrativo/ponto_impressao_config/controllers/ponto_impressao_config_cadastro_controller.h"
#include "modules/administrativo/ponto_impressao_config/pages/ponto_impressao_config_busca_page.h"
#include "modules/administrativo/ponto_impressao_config/pages/ponto_impressao_config_cadastro_page.h"
#include "modules/administrativo/ponto_impressao_config/services/ponto_impressao_config_service.h"
#include "modules/produto/services/i_produto_sinc_services.h"
#include "modules/produto/services/produto_service.h"
#include "shared/api/api_context.h"
#include "shared/comprovante/i_comprovante_service.h"
#include "shared/comprovante/ponto_impressao_exception.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/dialogs/stepper_loading/step_store.h"
#include "shared/module/router.h"
#include "shared/repositories/base_centralizada_context.h"

namespace {

// Prefers the service already bound under the interface, so the screens and the receipts work on
// one instance. When nothing is bound, or what is bound is another implementation and the cast
// gives null, it builds a new one on the local repositories.
std::shared_ptr<PontoImpressaoConfigService> servicoPontos(Injector& i)
{
    if (i.isBound<IPontoImpressaoConfigService>())
        if (auto s = std::dynamic_pointer_cast<PontoImpressaoConfigService>(i.get<IPontoImpressaoConfigService>())) return s;
    // Both synchronisation services may be null here. The point service accepts that and throws
    // when an operation needs the centralised base.
    auto produtos = std::make_shared<ProdutoService>(std::make_shared<ProdutoRepositoryLocal>(),
                                                     i.isBound<IProdutoSincService>() ? i.get<IProdutoSincService>() : nullptr);
    return std::make_shared<PontoImpressaoConfigService>(
        std::make_shared<PontoImpressaoConfigRepositoryLocal>(),
        i.isBound<IPontoImpressaoConfigSincService>() ? i.get<IPontoImpressaoConfigSincService>() : nullptr, std::move(produtos));
}

// Reads a typed route argument. The stored type must be exactly T, with no conversion; a missing
// key gives an invalid QVariant, which fails the same test, so both cases come back as nullopt.
template <typename T>
std::optional<T> argumento(const RouteArgs& a, const QString& chave)
{
    const QVariant v = a.data.value(chave);
    if (v.metaType() != QMetaType::fromType<T>()) return std::nullopt;
    return v.value<T>();
}

}  // namespace

PontoImpressaoConfigModule::PontoImpressaoConfigModule(QString base) : base_(std::move(base)) {}

void PontoImpressaoConfigModule::binds(Injector& injector)
{
    injector.bindLazySingleton<PontoImpressaoConfigService>([](Injector& i) { return servicoPontos(i); });
    // The path is copied into the factory because it runs on first use, when this module object
    // may be gone.
    injector.bindLazySingleton<PontoImpressaoConfigBuscaController>([base = base_](Injector& i) {
        return std::make_shared<PontoImpressaoConfigBuscaController>(i.get<PontoImpressaoConfigService>(), i.get<Router>(), base);
    });
}

std::vector<ModuleRoute> PontoImpressaoConfigModule::routes() const
{
    // Shared by "adicionar" and "atualizar": the two differ in the arguments they receive, not in
    // how the page is built.
    auto cadastro = [](const RouteArgs& a) -> QWidget* {
        Injector& i = *a.injector;
        PontoImpressaoConfigCadastroController::Dependencias d;
        d.service = i.get<PontoImpressaoConfigService>();
        d.lista = i.get<PontoImpressaoConfigBuscaController>();
        d.comprovantes = i.isBound<IComprovanteService>() ? i.get<IComprovanteService>() : nullptr;
        d.configComprovantes =
            i.isBound<IConfigComprovantesService>() ? i.get<IConfigComprovantesService>() : std::make_shared<ConfigComprovantesService>();
        d.contextoVinculacao = contextoVinculacaoDoApp(i);
        d.coletaDados = [](const PontoImpressaoConfigDto& salvo, int produtos) { ColetaDadosUtil::pontoImpressao(salvo, produtos); };
        d.listarProdutos = [] { return ProdutoService(std::make_shared<ProdutoRepositoryLocal>(), nullptr).getAll(); };
        // The callback below needs the page, but the page needs the controller that owns the
        // callback. This shared holder breaks the circle: it starts empty and is filled once the
        // page exists. Being a QPointer, it reads as null after the page is destroyed instead of
        // dangling.
        auto pagina = std::make_shared<QPointer<QWidget>>();
        d.confirmarSubstituicao = [pagina](std::vector<ProdutoDto> produtos) -> QCoro::Task<bool> {
            QStringList nomes;
            // A product without a description still adds an entry, an empty one, so the list keeps
            // one line per product.
            for (const ProdutoDto& p : produtos) nomes << p.descricao.value_or(QString());
            return ProdutosCadastradosOutroPontoImpressaoDialog::show(pagina->data(), nomes);
        };
        if (i.isBound<Router>()) {
            // Held weakly so that the controller doesn't keep the router alive; once the router is
            // gone, closing does nothing.
            std::weak_ptr<Router> router = i.get<Router>();
            d.fechar = [router] {
                if (auto r = router.lock()) r->pop();
            };
        }
        // Deleting is allowed unless the caller refuses it: no argument gives true, while the
        // print-failure button below passes false and gives false.
        const QVariant pode = a.data.value(QStringLiteral("podeDeletar"));
        auto* page = new PontoImpressaoConfigCadastroPage(std::make_shared<PontoImpressaoConfigCadastroController>(std::move(d)),
                                                          argumento<PontoImpressaoConfigDto>(a, QStringLiteral("dto")),
                                                          !pode.isValid() || pode.toBool());
        *pagina = page;
        return page;
    };
    return {
        ModuleRoute::child(QStringLiteral("/"),
                           [](const RouteArgs& a) {
                               return new PontoImpressaoConfigBuscaPage(a.injector->get<PontoImpressaoConfigBuscaController>(), false);
                           }),
        ModuleRoute::child(QStringLiteral("buscar"),
                           [](const RouteArgs& a) {
                               return new PontoImpressaoConfigBuscaPage(a.injector->get<PontoImpressaoConfigBuscaController>(), true);
                           }),
        ModuleRoute::child(QStringLiteral("adicionar"), cadastro),
        ModuleRoute::child(QStringLiteral("atualizar"), cadastro),
    };
}

void PontoImpressaoConfigModule::instalarDetalhesFalhaImpressao()
{
    // Assigns a shared hook, so installing again replaces the earlier function. The hook returns
    // null whenever the step has nothing to offer.
    StepImpressora::pontoImpressaoDetails() = [](StepImpressora& step, QWidget* parent) -> QWidget* {
        const std::exception_ptr erro = step.exception.peek();
        if (!erro) return nullptr;
        PontoImpressaoConfigDto ponto;
        try {
            // Rethrowing is how the concrete type is recovered from an exception_ptr. A
            // PontoImpressaoException carries the point to open; anything else is swallowed here
            // and yields no button.
            std::rethrow_exception(erro);
        } catch (const PontoImpressaoException& e) {
            ponto = e.pontoImpressao;
        } catch (...) {
            return nullptr;
        }
        auto* b = new QPushButton(QStringLiteral("CONFIG. PONTO DE IMPRESSÃO"), parent);
        b->setObjectName(QStringLiteral("btnConfigPontoImpressao"));
        b->setProperty("variant", "text");
        b->setCursor(Qt::PointingHandCursor);
        // The button is the connection's context, so the handler goes away with it. The point is
        // captured by copy because the exception it came from is out of scope by the time of the
        // click.
        QObject::connect(b, &QPushButton::clicked, b, [b, ponto] {
            Router* router = Router::of(b);
            if (!router) return;
            // The lambda captures nothing and takes its state as parameters, which are stored in
            // the coroutine frame. Captures would belong to the temporary lambda, which is
            // destroyed while the coroutine is still suspended.
            detach([](Router* r, QPointer<ModalRoute> stepper, PontoImpressaoConfigDto p) -> QCoro::Task<void> {
                // The settings page goes over the steps, which stay out of sight until it is left.
                if (stepper) stepper->hide();
                // The failed print is still pending behind this page, so it opens with deletion
                // refused.
                const QVariantMap args{{QStringLiteral("dto"), QVariant::fromValue(p)}, {QStringLiteral("podeDeletar"), false}};
                // The failure is kept until the steps are visible again; rethrown straight away,
                // it would leave the dialog hidden.
                std::exception_ptr falha;
                try {
                    // Uses the settings path whatever the mount point, since this static function
                    // has no `base_` to read.
                    QCoro::Task<QVariant> aberta = r->push(rotaConfiguracoes() + QStringLiteral("/atualizar"), args);
                    co_await std::move(aberta);
                } catch (...) {
                    falha = std::current_exception();
                }
                // Checked again after the wait: the dialog may have been destroyed or closed while
                // the settings page was open.
                if (stepper && !stepper->isClosed()) {
                    stepper->show();
                    stepper->raise();
                }
                if (falha) std::rethrow_exception(falha);
            }(router, QPointer<ModalRoute>(ModalRoute::of(b)), ponto));
        });
        return b;
    };
}
