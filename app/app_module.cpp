/*
 * Wires the application's root: it registers the services, repositories and shared state that the
 * feature modules resolve from the injector, and supplies the table of top-level routes.
 * Registration is mostly lazy, so a factory resolves its own dependencies when it is first asked
 * for, and an optional one that is not bound becomes a null pointer. The centre of the graph is
 * the AppController: its factory connects data sources, REST context, sync engine and marketplace
 * poller in a fixed order, and later bindings hand out parts of that same object. Callbacks that
 * reach back to the controller or to screens use QPointer, weak_ptr or a lookup at the time of
 * use, so wiring creates no ownership cycles through them. Work coming from the sync thread is
 * mostly posted to the controller's own thread before it touches shared state.
 */
#include "app_module.h"
#include "app_widget.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include "app_controller.h"
#include "shared/api/api_context.h"
#include "shared/module/router.h"
#include "shared/aws/aws_settings.h"
#include "shared/plugins/desktop_share_services.h"
#include "shared/plugins/device_info_loader.h"
#include "shared/plugins/device_info_plugin.h"

#include <nlohmann/json.hpp>
#include "modules/estoque/estoque_module.h"
#include "modules/estoque/submodules/entrada/repositories/entrada_repository_local.h"
#include "modules/estoque/submodules/entrada/services/entrada_sinc_service.h"
#include "modules/estoque/submodules/entrada/submodules/produto_fornecedor/repositories/produto_fornecedor_repository_local.h"
#include "modules/estoque/submodules/entrada/submodules/produto_fornecedor/services/produto_fornecedor_sinc_service.h"
#include "modules/nfe_web_service_configuration/nfe_web_service_configuration_repository_local.h"
#include "modules/nfe_web_service_configuration/nfe_web_service_configuration_service.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/config_mesas_comandas/repositories/config_mesas_comandas_repository_local.h"
#include "modules/administrativo/config_mesas_comandas/services/config_mesas_comandas_service.h"
#include "modules/administrativo/config_mesas_comandas/submodules/comanda_config/repositories/comanda_config_repository_local.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/repositories/mesa_config_repository_local.h"
#include "modules/administrativo/config_mesas_comandas/submodules/comanda_config/services/comanda_config_service.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/services/mesa_config_service.h"
#include "modules/administrativo/config_balanca_etiquetadora/config_balanca_etiquetadora_bindings.h"
#include "modules/administrativo/config_taxa_servico/services/taxa_servico_service.h"
#include "modules/integracoes/delivery/submodules/taxa/services/taxa_delivery_service.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/repositories/venda_atendimento_repository.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/services/i_venda_atendimento_sinc_service.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/services/venda_atendimento_service.h"
#include "modules/administrativo/config_dispositivo/config_dispositivo_module.h"
#include "modules/administrativo/config_dispositivo/config_dispositivo_service.h"
#include "modules/administrativo/catalogo_online/services/configuracao_catalogo_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_module.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/app_config/app_config_service.h"
#include "modules/app_config/novidades_da_versao.h"
#include "modules/administrativo/base_centralizada/stores/base_centralizada_store.h"
#include "modules/administrativo/configuracoes_pendentes_nfe/configuracoes_pendentes_nfe_module.h"
#include "modules/administrativo/paf/paf_module.h"
#include "modules/administrativo/nfe_config/nfe_config_module.h"
#include "modules/administrativo/nfe_config/nfe_config_service.h"
#include "modules/integracoes/delivery/services/aviso_sonoro.h"
#include "modules/integracoes/delivery/services/aviso_sonoro_controller.h"
#include "modules/integracoes/delivery/services/delivery_notification_service.h"
#include "modules/integracoes/delivery/services/entrada_pedido_delivery.h"
#include "modules/integracoes/delivery/submodules/catalogo_online/poller_catalogo_online.h"
#include "modules/integracoes/delivery/submodules/catalogo_online/services/pedido_catalogo_online_service.h"
#include "modules/integracoes/delivery/submodules/catalogo_online/services/polling_catalogo_online_service.h"
#include "modules/integracoes/delivery/submodules/ifood/services/configuracao_ifood_service_local.h"
#include "modules/integracoes/delivery/submodules/ifood/services/sincronizacao_ifood.h"
#include "modules/integracoes/delivery/submodules/ifood/order/order_ifood_service.h"
#include "modules/integracoes/delivery/submodules/ifood/polling/polling_ifood_service.h"
#include "modules/integracoes/delivery/submodules/ifood/catalogo/sincronizacao_ifood_service.h"
#include "modules/produto/services/prod_complemento_service.h"
#include "modules/produto/services/prod_composicao_item_service.h"
#include "modules/produto/services/prod_foto_service.h"
#include "modules/produto/services/prod_grupo_service.h"
#include "modules/produto/repositories/prod_grupo_repository_local.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/integracoes/delivery/submodules/ifood/repositories/event_ifood_repository_local.h"
#include "modules/integracoes/delivery/submodules/ifood/repositories/sincronizacao_ifood_repository_local.h"
#include "modules/integracoes/delivery/submodules/integracoes_pedido_error/repositories/integracoes_pedido_error_repository_local.h"
#include "modules/cidade/cidade_repository_local.h"
#include "modules/cliente/services/cliente_service.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_repository_local.h"
#include "modules/produto/repositories/prod_complemento_repository_local.h"
#include "modules/produto/repositories/prod_composicao_item_repository_local.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "shared/components/app_theme.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "shared/module/router.h"
#include "modules/backup/submodules/restaurar_backup/restaurar_backup_module.h"
#include "modules/primeiros_passos/primeiros_passos_module.h"
#include "modules/produto/produto_module.h"
#include "modules/cliente/cliente_module.h"
#include "modules/primeiros_passos/submodules/apresentacao_aplicativo/apresentacao_aplicativo_module.h"
#include "modules/configuracoes/configuracoes_module.h"
#include "modules/dashboard/dashboard_module.h"
#include "modules/relatorios/pages/dispositivos/dispositivo_module.h"
#include "modules/relatorios/relatorios_module.h"
#include "modules/administrativo/base_centralizada/services/dispositivo_cliente_leitura_service.h"
#include "modules/operador/log_autenticacao/log_autenticacao_module.h"
#include "modules/operador/log_autenticacao/log_autenticacao_repository_local.h"
#include "modules/operador/operador_module.h"
#include "modules/conta_pagar_receber/recebimento_pagamento/recebimento_pagamento_module.h"
#include "modules/operador/components/solicitar_permissao_admin_dialog.h"
#include "modules/operador/services/i_operador_sinc_service.h"
#include "modules/operador/services/i_permissoes_sinc_service.h"
#include "modules/operador/services/operador_service.h"
#include "modules/operador/services/permissoes_service.h"
#include "modules/administrativo/impressora_config/impressora_config_service.h"
#include "modules/administrativo/ponto_impressao_config/services/ponto_impressao_config_service.h"
#include "modules/produto/services/produto_service.h"
#include "modules/mesas_comandas/controllers/mesas_comandas_controller.h"
#include "modules/mesas_comandas/mesas_comandas_module.h"
#include "modules/integracoes/delivery/delivery_module.h"
#include "modules/integracoes/delivery/services/delivery_service.h"
#include "modules/mesas_comandas/services/i_mesa_comanda_sinc.h"
#include "modules/mesas_comandas/services/mesa_comanda_service.h"
#include "modules/pdv/pagamento/controllers/i_pagamento_host.h"
#include "modules/pagamento_integrado/services/pagamento_integrado_services.h"
#include "modules/pdv/pdv_module.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/administrativo/sincronizacao/submodules/venda/venda_contracts.h"
#include "modules/administrativo/base_centralizada/repositories/base_centralizada_repository_local.h"
#include "modules/administrativo/sincronizacao/services/sincronizacao_service.h"
#include "modules/administrativo/sincronizacao/submodules/conta_pagar_receber/conta_pagar_receber_sinc_service.h"
#include "modules/administrativo/sincronizacao/submodules/sincronizacao/sincronizacao_sinc_service.h"
#include "modules/administrativo/sincronizacao/submodules/venda/venda_sinc_service.h"
#include "modules/administrativo/sincronizacao/submodules/vincular_venda_nota_fiscal/vincular_venda_nota_fiscal_sinc_service.h"
#include "modules/administrativo/sincronizacao/submodules/entidades/ganchos_sinc.h"
#include "modules/administrativo/sincronizacao/submodules/entidades/servicos_entidades.h"
#include "shared/comprovante/comprovante_service.h"
#include "shared/components/snackbar/notification_service.h"
#include "modules/administrativo/ponto_impressao_config/ponto_impressao_config_module.h"

namespace {
// The payment page's check of a handed delivery against the centralised base.
void instalarVersaoVendaCloud(Injector& inj)
{
    // The installed callback keeps a plain pointer to the root injector, so the injector has to
    // outlive it. In exchange the sync service is looked up on every call: a binding made or
    // removed after installation is noticed, and without one d.sinc keeps its default value.
    Injector* raiz = &inj;
    VersaoVendaCloud::instalar([raiz](std::shared_ptr<VendaStore> venda) -> QCoro::Task<void> {
        DeliveryService::Dependencias d;
        if (raiz->isBound<IVendaSincConsulta>()) d.sinc = raiz->get<IVendaSincConsulta>();
        // Captures of a coroutine lambda live in the closure and not in the coroutine frame, so
        // raiz is read before the first suspension. The service and the task are locals of the
        // frame, which keeps both alive until the awaited validation has finished. Moving the
        // injector lookup below the co_await would make it depend on the closure still existing.
        auto servico = std::make_shared<DeliveryService>(std::move(d));
        QCoro::Task<void> t = servico->validarVendasComCloud(std::move(venda));
        co_await std::move(t);
    });
}
}  // namespace

namespace {

// What the REST clients read of the global state, from any thread.
class AppApiContext : public IApiContext {
public:
    // The context is installed globally and can outlast the controller, hence the weak reference
    // to it: a strong one would keep the controller alive for as long as the context stays
    // installed. The configuration service is shared outright, so the token methods work without
    // the controller.
    AppApiContext(std::weak_ptr<AppController> controller, std::shared_ptr<AppConfigService> config)
        : controller_(std::move(controller)), config_(std::move(config)) {}
    HttpHeaders deviceInfo() override
    {
        // With the controller gone the list stays empty and the request simply carries no device
        // headers.
        HttpHeaders headers;
        if (auto c = controller_.lock()) {
            // A request made while the reading still runs waits for it, except on the UI thread.
            const bool ui = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
            // With no QCoreApplication there is no UI thread to compare with, so ui is false and
            // the caller takes the waiting path, limited here to 30 seconds. The UI thread takes
            // whatever is available at once, because blocking it would also stop the event loop
            // that queued work depends on.
            const QVariantMap info = ui ? c->deviceInfoNow() : c->deviceInfoAguardando(std::chrono::seconds(30));
            // QVariantMap iterates in key order, so the headers come out sorted by name and not in
            // the order in which the device information was read. The map built in the
            // controller's factory holds strings already, which makes toString a plain read for
            // it.
            for (auto it = info.begin(); it != info.end(); ++it) headers.push_back({it.key(), it.value().toString()});
        }
        return headers;
    }
    // The clients sign in with it (the centralised base, payment orders). Read from the record:
    // they call from workers, where the global state's copy is not to be touched.
    std::optional<DadosEmpresaApi> dadosEmpresa() override
    {
        // The lock is taken once and the result kept in a local, so the controller cannot be
        // destroyed between the test and the read. A missing controller and a missing company
        // record give the same empty result.
        auto c = controller_.lock();
        const std::optional<DadosEmpresaDto> empresa = c ? c->dadosEmpresaGravados() : std::nullopt;
        if (!empresa) return std::nullopt;
        // Keeps the digits of the registration number and drops its punctuation: "12.345/01"
        // becomes "1234501". A null number gives an empty string, and the company is still
        // returned with its name, so an engaged result does not prove that a number exists.
        QString digitos;
        for (const QChar ch : empresa->cpfCnpj.value_or(QString()))
            if (ch.isDigit()) digitos += ch;
        return DadosEmpresaApi{empresa->nome.value_or(QString()), digitos};
    }
    BaseCentralizadaApiInfo baseCentralizada() override
    {
        // A destroyed controller yields default-constructed information in place of an error,
        // since the return type has no way to say "absent".
        auto c = controller_.lock();
        return c ? c->baseCentralizadaApiInfo() : BaseCentralizadaApiInfo{};
    }
    std::optional<std::optional<QString>> tokenApi() override
    {
        // Two levels of absence are told apart. An empty outer optional means that there is no
        // configuration row; with a row, the outer one is engaged and the inner one carries
        // tokenApi as stored, even when that is empty. Collapsing the two would make "no
        // configuration yet" look like "configured without a token".
        auto config = config_->getFirst();
        if (!config) return std::nullopt;
        return config->tokenApi;
    }
    void salvarTokenApi(const QString& stored) override
    {
        // The row is read again just before it is written, so the save carries the current values
        // of the other fields and changes the token alone. With no row nothing is written: this
        // method does not create a configuration.
        if (auto config = config_->getFirst()) {
            config->tokenApi = stored;
            config_->saveOrUpdate(*config);
        }
    }

private:
    // Locked by each method that needs it, for the duration of one call.
    std::weak_ptr<AppController> controller_;
    std::shared_ptr<AppConfigService> config_;
};

// Resolves an optional dependency: the bound service, or null when nothing is registered under I.
// The test runs at the moment of the call, so inside a lazy factory it sees bindings made after
// that factory was registered, and inside a callback it follows screens that bind and unbind
// themselves. Calling it on a lazy binding creates the service. Use exigidoNaRaiz when absence has
// to stop the start.
template <typename I>
std::shared_ptr<I> seLigadoNaRaiz(Injector& injector)
{
    return injector.isBound<I>() ? injector.get<I>() : nullptr;
}

// The digital menu's table and tab orders: the tables' data, the sale service, the attendance's
// version check at the centralised base and the kitchen order.
void ligarMenuDigital(Injector& inj, PedidoCatalogoOnlineMenuDigitalService::Dependencias& d)
{
    // The repository is captured by value and queried on each call, so a changed table setup is
    // seen by the next order without rebuilding the import service. If several rows exist the
    // first one wins; an empty table gives nullopt, since front() on an empty vector is undefined.
    auto configMesas = inj.get<IConfigMesasComandasRepositoryLocal>();
    d.configMesasComandas = [configMesas]() -> std::optional<ConfigMesasComandasDto> {
        std::vector<ConfigMesasComandasDto> linhas = configMesas->getAll();
        if (linhas.empty()) return std::nullopt;
        return std::move(linhas.front());
    };
    d.mesas = inj.get<IMesaConfigRepositoryLocal>();
    d.comandas = inj.get<IComandaConfigRepositoryLocal>();
    d.atendimentos = inj.get<IVendaAtendimentoService>();
    // This repository instance is handed to the version check further down as well, so it has to
    // be assigned before dm is filled; otherwise dm.vendaRepository would be null. The same holds
    // for d.mesas and dm.mesaConfigRepository.
    d.vendasLocais = std::make_shared<VendaRepositoryLocal>();
    d.vendas = PdvModule::criarVendaService(inj);
    // Weak, so that the callback does not prolong the company service's life. The callback then
    // has three ways to end with an empty string: the service is gone, no company is stored, or
    // the stored number is null. The caller cannot tell them apart.
    std::weak_ptr<IDadosEmpresaService> empresas = seLigadoNaRaiz<IDadosEmpresaService>(inj);
    d.cpfCnpjEmpresa = [empresas]() -> QString {
        auto e = empresas.lock();
        const auto dados = e ? e->getFirst() : std::nullopt;
        return dados ? dados->cpfCnpj.value_or(QString()) : QString();
    };
    MesaComandaService::Dependencias dm;
    dm.vendaRepository = d.vendasLocais;
    dm.mesaConfigRepository = d.mesas;
    // Both sync lookups may come back null, when no sync service is bound under that interface.
    // They are resolved once here, so a service bound after this point does not reach the version
    // check.
    dm.vendaSinc = seLigadoNaRaiz<IVendaSincConsulta>(inj);
    dm.mesaConfigSinc = seLigadoNaRaiz<IMesaConfigSincConsulta>(inj);
    auto versoes = std::make_shared<MesaComandaService>(std::move(dm));
    // Works in two steps. If validarVersoesCloud returns true for the open sale, the answer is
    // nullopt and no fetch follows; if it returns false, the updated versions are fetched and
    // their sale is returned, which may itself be empty. The captured pointer is what keeps the
    // checking service alive, since nothing else holds it once this function returns.
    d.versaoMaisNova = [versoes](const VendaDto& aberta) -> std::optional<VendaDto> {
        if (versoes->validarVersoesCloud(aberta.atendimento, std::nullopt, aberta)) return std::nullopt;
        return versoes->buscarVersoesAtualizadasCloud(aberta.atendimento, std::nullopt, aberta).venda;
    };
    d.comprovantes = inj.get<IComprovanteService>();
    d.configComprovantes = inj.get<IConfigComprovantesService>();
}

// Counterpart of seLigadoNaRaiz for dependencies the start cannot do without: it throws instead of
// returning null. The message names both the Portuguese description and the interface type, so the
// missing binding can be found from the error alone. The description is read as UTF-8, which its
// accented letters require.
template <typename I>
std::shared_ptr<I> exigidoNaRaiz(Injector& injector, const char* descricao)
{
    if (!injector.isBound<I>())
        throw InjectorException(QStringLiteral("O estado global não pode iniciar: %1 (%2) não está registrado no módulo raiz.")
                                    .arg(QString::fromUtf8(descricao), QString::fromStdString(injector_detail::typeName<I>())));
    return injector.get<I>();
}

// The marketplace poller of the global state: the order service and the desk's features are
// looked up when used (the desk, its sound and its notice only while bound).
std::shared_ptr<PollingIFoodService> criarPollingIFood(AppController& controller, Injector& inj)
{
    // Two kinds of reference are captured below. The injector is a plain pointer and must outlive
    // the poller. The controller is a QPointer, which turns null when the controller is destroyed;
    // since the controller owns the returned poller, a shared pointer back to it would form a
    // cycle and neither would be freed.
    Injector* raiz = &inj;
    QPointer<AppController> app(&controller);
    PollingIFoodService::Dependencias d;
    // This runs while the AppController factory is still executing, so what is resolved directly
    // here must not itself need the AppController. The factories of the marketplace settings and
    // of the event repository meet that rule; anything that might not is wrapped in a callback.
    d.configuracao = inj.get<IConfiguracaoIFoodService>();
    // The source is a function member filled by ligarSincronizacao, and calling an empty
    // std::function throws, so it is tested along with the controller. Either one missing reads as
    // "no centralised base".
    d.baseCentralizada = [app]() -> std::optional<BaseCentralizadaDto> {
        if (!app || !app->fonteBaseCentralizada) return std::nullopt;
        return app->fonteBaseCentralizada();
    };
    d.vendas = std::make_shared<VendaRepositoryLocal>();
    // Deferred because the order service's factory builds a large graph, the sale service
    // included. Resolving it at once would build all that inside the controller's own factory,
    // before the controller can be obtained from the injector. Unlike the desk, it is a required
    // binding, so there is no isBound test.
    d.pedidos = [raiz] { return raiz->get<IOrderIFoodService>(); };
    d.eventos = inj.get<IEventIFoodRepositoryLocal>();
    d.desk = [raiz] { return seLigadoNaRaiz<IDeliveryDeskPolling>(*raiz); };
    d.aviso = [raiz] { return seLigadoNaRaiz<IAvisoSonoroDelivery>(*raiz); };
    d.notificacao = [raiz] { return seLigadoNaRaiz<INotificacaoNovosPedidos>(*raiz); };
    // A destroyed controller counts as "not an attendant", since the expression then
    // short-circuits to false.
    d.operadorAtendente = [app] { return app && app->operadorAtendente(); };
    // Lines go to the controller's console hook when one is set and to Qt's log otherwise. The
    // hook is tested for every line, so it can be set or cleared while the poller runs. noquote
    // keeps Qt from wrapping the text in quotation marks and escaping it.
    d.console = [app](const QString& linha) {
        if (app && app->console) app->console(linha);
        else qInfo().noquote() << linha;
    };
    // A bound timer factory replaces how the poller gets its ticks; with none bound,
    // d.temporizador keeps its default. The callback holds the factory by shared pointer, so the
    // factory lives at least as long as the poller's dependencies.
    if (auto fabrica = seLigadoNaRaiz<IFabricaTemporizadorPolling>(inj))
        d.temporizador = [fabrica](std::chrono::milliseconds periodo, std::function<void()> tick) { return fabrica->criar(periodo, std::move(tick)); };
    return std::make_shared<PollingIFoodService>(std::move(d));
}

// One registration function per subsystem, in the root module's order.
void bindsAplicacao(Injector& i)
{
    // The entity sync services, made once: the modules' sync interfaces first, since the
    // services below check whether they are bound.
    auto entidades = ServicosEntidades::criar(std::make_shared<SincronizacaoRepositoryLocal>(), std::make_shared<GanchosSinc>());
    // Bound as an instance so that later code reaches the very same object: the catalogue poller
    // and ligarSincronizacao both fetch it to fill in hooks on the GanchosSinc that the sync
    // services were created with. A second instance would leave those hooks unset for the services
    // in use.
    i.bindInstance<ServicosEntidades>(entidades);
    // Two kinds of isBound test follow. Those inside lazy factories run at the first get and see
    // everything registered by then. The guard around IDispositivoClienteService runs during
    // registration itself, so for that one only bindings made earlier in this function, or before
    // it, count.
    ServicosEntidades::ligar(i, entidades);
    // The label scale: its settings (read by the sale screen) and its products and files.
    ConfigBalancaEtiquetadoraBindings::ligar(i);
    // How a sale travels to the centralised base: the item transfers and the closing of several
    // attendances send it in this form.
    i.bindLazySingleton<IVendaContract>([] { return std::make_shared<VendaContractJson>(); });
    i.bindLazySingleton<IAppConfigRepository>([] { return std::make_shared<AppConfigRepositoryLocal>(); });
    i.bindLazySingleton<IAppConfigDefaultUfRepositoryLocal>([] { return std::make_shared<AppConfigDefaultUfRepositoryLocal>(); });
    // The company service is registered a few lines further down. That still works because the
    // factory runs at the first get, when isBound already sees it; asking for IAppConfigService in
    // between would fix the null in the singleton for good.
    i.bindLazySingleton<IAppConfigService>([](Injector& inj) {
        return std::make_shared<AppConfigService>(inj.get<IAppConfigRepository>(), inj.get<IAppConfigDefaultUfRepositoryLocal>(),
                                                  inj.isBound<IDadosEmpresaService>() ? inj.get<IDadosEmpresaService>() : nullptr);
    });
    // Bound before anything reads the company: the service is required from the start.
    i.bindLazySingleton<IDadosEmpresaRepositoryLocal>([] { return std::make_shared<DadosEmpresaRepositoryLocal>(); });
    i.bindLazySingleton<IDadosEmpresaService>([](Injector& inj) {
        // With the centralised base active, saves go to the server through the sync service.
        return std::make_shared<DadosEmpresaService>(
            inj.get<IDadosEmpresaRepositoryLocal>(),
            inj.isBound<IDadosEmpresaSincService>() ? inj.get<IDadosEmpresaSincService>() : nullptr);
    });
    i.bindLazySingleton<INfeConfigService>([] { return std::make_shared<NfeConfigService>(); });
    i.bindLazySingleton<INFeWebServiceConfigurationRepositoryLocal>(
        [] { return std::make_shared<NFeWebServiceConfigurationRepositoryLocal>(); });
    // The company service is fetched here without an isBound test, so it is a hard dependency,
    // unlike in the application configuration's factory where it may be null.
    i.bindLazySingleton<INFeWebServiceConfigurationService>([](Injector& inj) {
        return std::make_shared<NFeWebServiceConfigurationService>(inj.get<INFeWebServiceConfigurationRepositoryLocal>(),
                                                                   inj.get<IDadosEmpresaService>());
    });
    // The receipts: the settings every printing caller reads when it acts, and the one service
    // that prints every receipt kind.
    i.bindLazySingleton<IConfigComprovantesRepositoryLocal>([] { return std::make_shared<ConfigComprovantesRepositoryLocal>(); });
    i.bindLazySingleton<IConfigComprovantesService>(
        [](Injector& inj) { return std::make_shared<ConfigComprovantesService>(inj.get<IConfigComprovantesRepositoryLocal>()); });
    i.bindLazySingleton<IImpressoraConfigService>(
        [] { return std::make_shared<ImpressoraConfigService>(std::make_shared<ImpressoraConfigRepositoryLocal>()); });
    // Print points, with their sync service bound above.
    i.bindLazySingleton<IPontoImpressaoConfigService>([](Injector& inj) {
        // A product service private to the print points, with its own repository. It follows the
        // same rule as the others: the product sync service when bound, null otherwise.
        auto produtos = std::make_shared<ProdutoService>(
            std::make_shared<ProdutoRepositoryLocal>(), inj.isBound<IProdutoSincService>() ? inj.get<IProdutoSincService>() : nullptr);
        return std::make_shared<PontoImpressaoConfigService>(
            std::make_shared<PontoImpressaoConfigRepositoryLocal>(),
            inj.isBound<IPontoImpressaoConfigSincService>() ? inj.get<IPontoImpressaoConfigSincService>() : nullptr, std::move(produtos));
    });
    // Four services are resolved as soon as the receipt service is first requested. None of their
    // factories may ask for IComprovanteService in turn, or construction would never finish.
    i.bindLazySingleton<IComprovanteService>([](Injector& inj) {
        auto servico = std::make_shared<ComprovanteService>(inj.get<IDadosEmpresaService>(), inj.get<IImpressoraConfigService>(),
                                                            inj.get<IConfigComprovantesService>(), inj.get<IPontoImpressaoConfigService>());
        // The configuration service is captured once, but its row is read on each call, so a
        // receipt printed after a settings change uses the new values.
        servico->setAppConfig([config = inj.get<IAppConfigService>()] { return config->getFirst(); });
        return servico;
    });
    i.bindLazySingleton<IConfigDispositivoService>([] { return std::make_shared<ConfigDispositivoService>(); });
    // The in-app banners (new delivery orders) and the route changes of their taps, over the
    // running root view's page stack.
    // The one new-order sound of the process and the new-order notice.
    i.bindLazySingleton<AvisoSonoroController>([] {
        auto c = std::make_shared<AvisoSonoroController>();
        if (QCoreApplication::instance()) c->moveToThread(QCoreApplication::instance()->thread());
        return c;
    });
    // This binding and the next are views of the AvisoSonoroController singleton, sharing its
    // ownership. Constructing a controller here instead would give the process a second sound, and
    // stopping one would not silence the other.
    i.bindLazySingleton<IAvisoSonoro>([](Injector& inj) { return std::static_pointer_cast<IAvisoSonoro>(inj.get<AvisoSonoroController>()); });
    i.bindLazySingleton<IAvisoSonoroDelivery>(
        [](Injector& inj) { return std::static_pointer_cast<IAvisoSonoroDelivery>(inj.get<AvisoSonoroController>()); });
    // Depends on INotificationService, which is registered just below; the order does not matter,
    // as the factory runs at the first get.
    i.bindLazySingleton<INotificacaoNovosPedidos>([](Injector& inj) {
        return std::static_pointer_cast<INotificacaoNovosPedidos>(std::make_shared<DeliveryNotificationService>(inj.get<INotificationService>()));
    });
    i.bindLazySingleton<INotificationService>([] {
        // The root widget is looked up at each use and not stored, because the service can be
        // created before the root view exists and can outlive it. In both cases the callback
        // returns null, which means there is no router to navigate with at that moment.
        return std::make_shared<NotificationService>([]() -> Router* {
            AppWidget* root = AppWidget::instance();
            return root ? &root->router() : nullptr;
        });
    });
    // The marketplace settings: read by the catalogue's change records and the marketplace
    // screens; its sync service is bound above.
    i.bindLazySingleton<IConfiguracaoIFoodRepositoryLocal>([] { return std::make_shared<ConfiguracaoIFoodRepositoryLocal>(); });
    // A null sync service here means that none was bound when the settings were first requested.
    // The singleton keeps that choice, so a service bound later is not picked up by it.
    i.bindLazySingleton<IConfiguracaoIFoodService>([](Injector& inj) {
        return std::make_shared<ConfiguracaoIFoodService>(inj.get<IConfiguracaoIFoodRepositoryLocal>(),
                                                          seLigadoNaRaiz<IConfiguracaoIFoodSincService>(inj));
    });
    // The catalogue's change records for the marketplace's push.
    i.bindLazySingleton<ISincronizacaoIFoodRepositoryLocal>([] { return std::make_shared<SincronizacaoIFoodRepositoryLocal>(); });
    // The catalogue push, run from the marketplace's settings page.
    i.bindLazySingleton<ISincronizacaoIFoodService>([](Injector& inj) {
        SincronizacaoIFoodService::Dependencias d;
        d.configuracao = inj.get<IConfiguracaoIFoodService>();
        d.fila = std::make_shared<SincronizacaoIFoodRepositoryLocal>();
        d.grupos = std::make_shared<ProdGrupoService>(std::make_shared<ProdGrupoRepositoryLocal>(), seLigadoNaRaiz<IGrupoSincService>(inj));
        // One product repository serves three users: the push itself, the product service and the
        // composition item repository. It is kept in a local because the composition repository
        // takes the concrete object as well.
        auto produtos = std::make_shared<ProdutoRepositoryLocal>();
        d.produtos = produtos;
        d.produtoService = std::make_shared<ProdutoService>(produtos, seLigadoNaRaiz<IProdutoSincService>(inj));
        // Has to be assigned before d.complementoService, which is built from this same field; in
        // the opposite order that service would receive a null repository.
        d.complementos = std::make_shared<ProdComplementoRepositoryLocal>();
        d.fotos = std::make_shared<ProdFotoService>(std::make_shared<ProdFotoRepositoryLocal>(), seLigadoNaRaiz<IProdFotoSincService>(inj));
        d.complementoService = std::make_shared<ProdComplementoService>(d.complementos, seLigadoNaRaiz<IComplementoSincService>(inj));
        d.composicaoService = std::make_shared<ProdComposicaoItemService>(std::make_shared<ProdComposicaoItemRepositoryLocal>(produtos),
                                                                          seLigadoNaRaiz<IProdComposicaoItemSincService>(inj));
        return std::make_shared<SincronizacaoIFoodService>(std::move(d));
    });
    // The online catalogue's and digital menu's settings: the poller and the order import save
    // through this one service.
    i.bindLazySingleton<IConfiguracaoCatalogoRepositoryLocal>([] { return std::make_shared<ConfiguracaoCatalogoRepositoryLocal>(); });
    i.bindLazySingleton<IConfiguracaoCatalogoService>([](Injector& inj) {
        ConfiguracaoCatalogoService::Dependencias d;
        d.repository = inj.get<IConfiguracaoCatalogoRepositoryLocal>();
        d.sinc = seLigadoNaRaiz<ICatalogoOnlineSincService>(inj);
        d.produtos = std::make_shared<ProdutoService>(std::make_shared<ProdutoRepositoryLocal>(), seLigadoNaRaiz<IProdutoSincService>(inj));
        // Same weak lookup as in ligarMenuDigital, but the whole company record is returned.
        // nullopt covers both a service that is gone and a company not yet stored.
        std::weak_ptr<IDadosEmpresaService> empresas = seLigadoNaRaiz<IDadosEmpresaService>(inj);
        d.dadosEmpresa = [empresas]() -> std::optional<DadosEmpresaDto> {
            auto e = empresas.lock();
            return e ? e->getFirst() : std::nullopt;
        };
        d.aviso = seLigadoNaRaiz<IAvisoSonoro>(inj);
        return std::make_shared<ConfiguracaoCatalogoService>(std::move(d));
    });
    // The one way in of outside orders, the catalogue's order import and its poller.
    i.bindLazySingleton<IEntradaPedidoDelivery>([](Injector& inj) {
        std::weak_ptr<IDadosEmpresaService> empresas = seLigadoNaRaiz<IDadosEmpresaService>(inj);
        return std::make_shared<EntradaPedidoDelivery>(PdvModule::criarVendaService(inj), std::make_shared<VendaRepositoryLocal>(),
                                                       [empresas]() -> QString {
                                                           auto e = empresas.lock();
                                                           const auto d = e ? e->getFirst() : std::nullopt;
                                                           return d ? d->cpfCnpj.value_or(QString()) : QString();
                                                       });
    });
    i.bindLazySingleton<PedidoCatalogoOnlineMenuDigitalService>([](Injector& inj) {
        PedidoCatalogoOnlineMenuDigitalService::Dependencias d;
        // Constructing the import pulls in the catalogue settings, the error log and the intake.
        // None of those factories resolves the import, which keeps the graph free of cycles; the
        // poller is built on top of it and is not one of its dependencies.
        d.configuracao = inj.get<IConfiguracaoCatalogoService>();
        d.produtos = std::make_shared<ProdutoRepositoryLocal>();
        d.cidades = std::make_shared<CidadeRepositoryLocal>();
        d.clientes = seLigadoNaRaiz<IClienteService>(inj);
        d.erros = inj.get<IIntegracoesPedidoErrorRepositoryLocal>();
        d.entrada = inj.get<IEntradaPedidoDelivery>();
        d.aviso = seLigadoNaRaiz<IAvisoSonoro>(inj);
        // Fills the table and tab half of d, so it has to come before d is moved into the service.
        // It resolves the tables' repositories, the attendance service and the receipt services,
        // which makes those bindings required for the import as well.
        ligarMenuDigital(inj, d);
        return std::make_shared<PedidoCatalogoOnlineMenuDigitalService>(std::move(d));
    });
    // The sale service cancels through this; the intake needs the sale service, so the cancel
    // stands alone to keep the graph acyclic.
    i.bindLazySingleton<IPedidoCatalogoOnline>(
        [](Injector&) { return std::static_pointer_cast<IPedidoCatalogoOnline>(std::make_shared<CancelamentoPedidoCatalogoOnline>()); });
    // This factory does more than construct: it registers the poller with the catalogue settings
    // service and fills the catalogue hooks of the entity sync. Until something asks for
    // IPollerCatalogoOnline those links are not made here, so binding alone does not let
    // downloaded settings start the poller.
    i.bindLazySingleton<IPollerCatalogoOnline>([](Injector& inj) {
        auto config = inj.get<IConfiguracaoCatalogoService>();
        PollingCatalogoOnlineService::Ganchos ganchos;
        // The notice, when the catalogue asks for it and the operator is not an attendant.
        std::weak_ptr<INotificacaoNovosPedidos> aviso = seLigadoNaRaiz<INotificacaoNovosPedidos>(inj);
        std::weak_ptr<ISessaoOperador> sessao = seLigadoNaRaiz<ISessaoOperador>(inj);
        std::weak_ptr<IConfiguracaoCatalogoService> configuracao = config;
        // The tests decide in this order: without a notice service or settings nothing is shown;
        // an attendant gets no notice; then the catalogue's own switch has to be on. A missing
        // session does not suppress the notice, since the middle condition then evaluates to false
        // and the checks go on.
        ganchos.notificarNovosPedidos = [aviso, sessao, configuracao](const std::vector<VendaDto>& vendas) {
            auto n = aviso.lock();
            auto c = configuracao.lock();
            if (!n || !c) return;
            if (auto s = sessao.lock(); s && s->operadorAtendente()) return;
            std::optional<ConfiguracaoCatalogoDto> cfg;
            // A failed read of the settings counts as "no notice". Letting the exception out would
            // carry it into the poller that invoked this callback, over something that is only a
            // courtesy to the operator.
            try {
                cfg = c->getFirst();
            } catch (...) {
                return;
            }
            // No stored settings and notices switched off are treated alike. With cfg present and
            // notificacaoHabilitada true, the whole batch of sales goes out in one call, tagged
            // with the online catalogue's integrator number.
            if (!cfg || !cfg->notificacaoHabilitada) return;
            n->notificarNovosPedidos(vendas, static_cast<int>(EnumIntegrador::catalogoOnline));
        };
        // After a fetch that took something in: the open desk reloads, the open tables screen
        // counts its failed orders again; neither is awaited, and a closed screen is not made.
        Injector* raiz = &inj;
        // The desk is looked up at each fetch, so one opened after the poller was created is
        // found. The injector is captured by plain pointer and has to outlive the poller. detach
        // starts the reload without waiting for it, so a slow reload does not hold up the next
        // fetch.
        ganchos.recarregarDelivery = [raiz] {
            if (auto desk = seLigadoNaRaiz<IDeliveryDeskPolling>(*raiz)) detach(desk->load());
        };
        ganchos.contarPedidosComErro = [raiz] {
            if (auto mesas = seLigadoNaRaiz<MesasComandasController>(*raiz)) mesas->getQtdPedidosComErro();
        };
        // All three hooks must be set before this line, because ganchos is moved into the service
        // and later assignments would change an empty shell. The import service is resolved here
        // too, so the first request for the poller builds the whole import graph.
        auto poller = std::make_shared<PollingCatalogoOnlineService>(config, inj.get<PedidoCatalogoOnlineMenuDigitalService>(), std::move(ganchos));
        // Done for the same reason as with the sound controller: the first get may happen on a
        // worker, and the poller's timers and queued calls need the application's event loop.
        if (QCoreApplication::instance()) poller->moveToThread(QCoreApplication::instance()->thread());
        // setPoller belongs to the concrete settings service and not to its interface, hence the
        // cast. If another implementation is bound the link is skipped and the poller still works
        // for those who hold it directly.
        if (auto s = std::dynamic_pointer_cast<ConfiguracaoCatalogoService>(config)) s->setPoller(poller);
        // The downloaded settings start and stop it too.
        if (inj.isBound<ServicosEntidades>()) {
            // The hooks object is shared with the sync services and can outlive the poller, so the
            // three hooks hold it weakly. Once the poller is gone, start and stop do nothing and
            // the running test answers false.
            std::weak_ptr<PollingCatalogoOnlineService> fraco = poller;
            auto g = inj.get<ServicosEntidades>()->ganchos();
            g->iniciarPollerCatalogo = [fraco] { if (auto p = fraco.lock()) p->start(); };
            g->pararPollerCatalogo = [fraco] { if (auto p = fraco.lock()) p->stop(); };
            g->pollerCatalogoRodando = [fraco] { auto p = fraco.lock(); return p && p->running(); };
        }
        return std::static_pointer_cast<IPollerCatalogoOnline>(poller);
    });
    // The marketplace's orders: the event log (purged at every start), the import error log and
    // the order service that turns orders into delivery sales and answers the marketplace.
    i.bindLazySingleton<IEventIFoodRepositoryLocal>([] { return std::make_shared<EventIFoodRepositoryLocal>(); });
    i.bindLazySingleton<IIntegracoesPedidoErrorRepositoryLocal>([] { return std::make_shared<IntegracoesPedidoErrorRepositoryLocal>(); });
    // Everything this service needs is resolved at its first use. The marketplace poller reaches
    // it through a callback for that reason, so the cost and the dependencies below are not paid
    // while the global state is being created.
    i.bindLazySingleton<IOrderIFoodService>([](Injector& inj) {
        OrderIFoodService::Dependencias d;
        d.configuracao = inj.get<IConfiguracaoIFoodService>();
        // Kept in a local because it serves two users: the order service directly, and the
        // composition item repository, which looks up products through it.
        auto produtos = std::make_shared<ProdutoRepositoryLocal>();
        d.produtos = produtos;
        d.complementos = std::make_shared<ProdComplementoRepositoryLocal>();
        d.composicoes = std::make_shared<ProdComposicaoItemRepositoryLocal>(produtos);
        d.erros = inj.get<IIntegracoesPedidoErrorRepositoryLocal>();
        d.cidades = std::make_shared<CidadeRepositoryLocal>();
        d.clientes = std::make_shared<ClienteService>();
        d.comprovantes = inj.get<IComprovanteService>();
        d.configComprovantes = inj.get<IConfigComprovantesService>();
        d.taxas = inj.get<ITaxaServicoService>();
        d.eventos = inj.get<IEventIFoodRepositoryLocal>();
        d.vendas = PdvModule::criarVendaService(inj);
        d.caixas = std::make_shared<FechamentoCaixaRepositoryLocal>();
        // Read from the theme when needed instead of being copied once, so the name follows the
        // theme in force at that moment.
        d.nomeAplicativo = [] { return AppTheme::current().appName; };
        // The delivery desk binds its open orders in the root while it is open.
        Injector* raiz = &inj;
        // Returns null while the desk is closed, and the binding is tested on each call. Caching
        // the pointer would keep the list of a closed desk alive and miss the one opened next.
        d.desk = [raiz]() -> std::shared_ptr<IDeliveryPedidosAbertos> {
            return raiz->isBound<IDeliveryPedidosAbertos>() ? raiz->get<IDeliveryPedidosAbertos>() : nullptr;
        };
        return std::make_shared<OrderIFoodService>(std::move(d));
    });
    // Tables and tabs, with their sync services bound above.
    i.bindLazySingleton<IConfigMesasComandasRepositoryLocal>([] { return std::make_shared<ConfigMesasComandasRepositoryLocal>(); });
    i.bindLazySingleton<IConfigMesasComandasService>([](Injector& inj) {
        return std::make_shared<ConfigMesasComandasService>(inj.get<IConfigMesasComandasRepositoryLocal>(),
                                                            seLigadoNaRaiz<IConfigMesasComandasSincService>(inj));
    });
    i.bindLazySingleton<ITaxaServicoRepositoryLocal>([] { return std::make_shared<TaxaServicoRepositoryLocal>(); });
    i.bindLazySingleton<ITaxaServicoService>([](Injector& inj) {
        return std::make_shared<TaxaServicoService>(inj.get<ITaxaServicoRepositoryLocal>(), seLigadoNaRaiz<ITaxaServicoSincService>(inj));
    });
    i.bindLazySingleton<ITaxaDeliveryRepositoryLocal>([] { return std::make_shared<TaxaDeliveryRepositoryLocal>(); });
    i.bindLazySingleton<ITaxaDeliveryService>([](Injector& inj) {
        return std::make_shared<TaxaDeliveryService>(inj.get<ITaxaDeliveryRepositoryLocal>(), seLigadoNaRaiz<ITaxaDeliverySincService>(inj));
    });
    i.bindLazySingleton<IMesaConfigRepositoryLocal>([] { return std::make_shared<MesaConfigRepositoryLocal>(); });
    i.bindLazySingleton<IMesaConfigService>([](Injector& inj) {
        return std::make_shared<MesaConfigService>(inj.get<IMesaConfigRepositoryLocal>(), seLigadoNaRaiz<IMesaConfigSincService>(inj));
    });
    i.bindLazySingleton<IVendaAtendimentoRepository>([] { return std::make_shared<VendaAtendimentoRepository>(); });
    // The service charge comes straight from its repository here and not from ITaxaServicoService,
    // so the attendance service does not depend on that service or its sync.
    i.bindLazySingleton<IVendaAtendimentoService>([](Injector& inj) {
        return std::make_shared<VendaAtendimentoService>(inj.get<IVendaAtendimentoRepository>(),
                                                         seLigadoNaRaiz<IVendaAtendimentoSincService>(inj),
                                                         inj.get<ITaxaServicoRepositoryLocal>());
    });
    i.bindLazySingleton<IComandaConfigRepositoryLocal>([] { return std::make_shared<ComandaConfigRepositoryLocal>(); });
    i.bindLazySingleton<IComandaConfigService>([](Injector& inj) {
        return std::make_shared<ComandaConfigService>(inj.get<IComandaConfigRepositoryLocal>(),
                                                      seLigadoNaRaiz<IComandaConfigSincService>(inj));
    });
    // Operators and permissions, with their sync services bound above.
    i.bindLazySingleton<IOperadorService>([](Injector& inj) {
        return std::make_shared<OperadorService>(
            nullptr, inj.isBound<IOperadorSincService>() ? inj.get<IOperadorSincService>() : nullptr);
    });
    i.bindLazySingleton<IPermissoesService>([](Injector& inj) {
        return std::make_shared<PermissoesService>(
            nullptr, inj.isBound<IPermissoesSincService>() ? inj.get<IPermissoesSincService>() : nullptr);
    });
    i.bindLazySingleton<ILogAutenticacaoService>([] { return std::make_shared<LogAutenticacaoService>(); });
    // The devices as stored here, read-only, until the centralised base binds its own service.
    if (!i.isBound<IDispositivoClienteService>())
        i.bindLazySingleton<IDispositivoClienteService>([] { return std::make_shared<DispositivoClienteLeituraService>(); });
    // Stock entries and supplier product links, shared by the stock area's modules.
    i.bindLazySingleton<IEntradaRepositoryLocal>([] { return std::make_shared<EntradaRepositoryLocal>(); });
    i.bindLazySingleton<IProdutoFornecedorRepositoryLocal>([] { return std::make_shared<ProdutoFornecedorRepositoryLocal>(); });
    i.bindLazySingleton<ISolicitarPermissaoAdmin>([](Injector& inj) {
        // Resolving the controller here creates it if it does not exist yet, but just a weak
        // reference is kept, so the permission dialog does not hold the global state in memory.
        std::weak_ptr<AppController> app = inj.get<AppController>();
        // The callback reports who is signed in at the moment permission is asked for, not who was
        // signed in when the service was created. It gives nullopt when the controller is gone or
        // no operator is set; the null test has to come before the id is read.
        return std::make_shared<SolicitarPermissaoAdmin>(inj.get<IOperadorService>(), inj.get<ILogAutenticacaoService>(),
                                                         [app]() -> std::optional<QString> {
                                                             auto c = app.lock();
                                                             if (!c || !c->operador.value()) return std::nullopt;
                                                             return c->operador.value()->base.id;
                                                         });
    });
    // The order of the steps in this factory matters, since each one relies on members set by
    // those before it. The controller is passed along by reference because it cannot yet be
    // obtained from the injector: asking for AppController inside these steps would enter this
    // factory again.
    i.bindSingleton<AppController>([](Injector& inj) {
        auto config = inj.get<IAppConfigService>();
        // The second argument is the reader of the device information, a function the controller
        // runs by itself; AppApiContext waits for its result when called from a worker. It
        // captures the configuration service and not the controller, so it can finish without
        // touching the global state.
        auto controller = std::make_shared<AppController>(config, [config] {
            // The machine serial first: creating the database stores it, and then finds it read.
            (void)DeviceInfoPluginBase::instance().serial();
            DeviceInfoLoader loader(PlatformSources::dadosEmpresa(), [config]() -> std::optional<QString> {
                // An empty serial is reported as absent. Without that test the loader would
                // receive an engaged but empty value and could not tell it from a real serial.
                auto c = config->getFirst();
                if (!c || c->serialAplicativo.isEmpty()) return std::nullopt;
                return c->serialAplicativo;
            });
            QVariantMap map;
            // The loader's JSON becomes a flat map of strings. Text values are taken as they are,
            // because dump() would add quotation marks: a value of abc would turn into "abc" with
            // the quotes inside. Other values go through dump(), so 5 gives "5", true gives "true"
            // and a nested object becomes its JSON text. That leaves one textual form for
            // AppApiContext to send as headers.
            const nlohmann::ordered_json info = loader.fetch();
            for (auto it = info.begin(); it != info.end(); ++it)
                map.insert(QString::fromStdString(it.key()),
                           it->is_string() ? QVariant(QString::fromStdString(it->get<std::string>()))
                                           : QVariant(QString::fromStdString(it->dump())));
            return map;
        });
        // Runs first since it throws when a required service is missing: the failure then comes
        // before the global API context is replaced and before an engine exists.
        AppModule::ligarEstadoGlobal(*controller, inj);
        // The constructor takes the controller as a weak_ptr, so this global registration does not
        // extend its life. It comes before the sync wiring, so that REST clients used from there
        // on find the device headers and the company data.
        ApiContext::install(std::make_shared<AppApiContext>(controller, config));
        // Sets fonteBaseCentralizada, motorSincronizacao and the sync hooks. The start wiring on
        // the next line comes after it, when the engine exists.
        AppModule::ligarSincronizacao(*controller, inj);
        AppModule::ligarInicioSincronizacao(*controller, inj);
        // The poller is stored in the controller, which becomes its owner. The sync hooks were
        // connected two steps earlier while this member was still null, which is why they test it
        // when called and not when wired.
        controller->pollingIFood = criarPollingIFood(*controller, inj);
        instalarVersaoVendaCloud(inj);
        PontoImpressaoConfigModule::instalarDetalhesFalhaImpressao();
        return controller;
    });
    i.bindLazySingleton<IBaseCentralizadaRepository>([] { return std::make_shared<BaseCentralizadaRepositoryLocal>(); });
    i.bindLazySingleton<ISincronizacaoRepositoryLocal>([] { return std::make_shared<SincronizacaoRepositoryLocal>(); });
    // The marketplace poller lives with the global state.
    i.bindLazySingleton<IPollingIFood>([](Injector& inj) {
        // The aliasing form of shared_ptr points to the poller but shares ownership of the
        // controller, so holding this interface keeps the whole global state alive. The raw
        // address is taken once, when the singleton is created: assigning another poller to
        // pollingIFood afterwards would leave this pointer on the old object.
        auto controller = inj.get<AppController>();
        return std::shared_ptr<IPollingIFood>(controller, controller->pollingIFood.get());
    });
    // The engine lives with the global state, which starts and stops it.
    i.bindLazySingleton<SincronizacaoService>([](Injector& inj) { return inj.get<AppController>()->motorSincronizacao; });
    // The centralised-base state lives in the global state; screens take it on its own.
    i.bindLazySingleton<BaseCentralizadaStore>([](Injector& inj) {
        // baseCentralizada is a member object and not separately allocated, so it cannot have an
        // owner of its own. Aliasing ties it to the controller's count; a shared_ptr built from
        // the bare address would try to delete a member.
        auto controller = inj.get<AppController>();
        return std::shared_ptr<BaseCentralizadaStore>(controller, &controller->baseCentralizada);
    });
    AppModule::bindBaseCentralizada(i);
    // The modules see the one global state through the interfaces of their records.
    AppModule::ligarInterfacesEstadoGlobal(i);
}

}  // namespace

// The engine receives this list from ligarSincronizacao, after bindsAplicacao has bound the
// ServicosEntidades instance. Calling it on an injector without that binding is not covered by any
// test here.
std::vector<std::shared_ptr<ISincService>> AppModule::servicosSincronizacao(Injector& injector)
{
    // In the order of the entities' table.
    return injector.get<ServicosEntidades>()->lista();
}

namespace {
// The hooks run on the engine's thread; the global state is touched on its own.
void ligarGanchosSincronizacao(AppController& controller, GanchosSinc& g)
{
    // Every hook but the running test captures this QPointer. It is tested twice where the queued
    // work uses the controller: before posting, and again when the posted call runs, because the
    // controller may be destroyed in between.
    QPointer<AppController> app(&controller);
    // Posts the function to the controller's thread and returns at once, so the sync does not wait
    // for it. With the controller as receiver, Qt drops calls still pending when it is destroyed.
    g.naTela = [app](std::function<void()> f) {
        if (app) QMetaObject::invokeMethod(app.data(), std::move(f), Qt::QueuedConnection);
    };
    // The inner lambda captures the settings by value. The reference passed in belongs to the
    // sync's call and may be dead by the time the event loop runs the queued one.
    g.configMesasComandas = [app](const ConfigMesasComandasDto& config) {
        if (app) QMetaObject::invokeMethod(app.data(), [app, config] { if (app) app->setConfigMesasComandasDto(config); }, Qt::QueuedConnection);
    };
    // Both steps are posted as a single call, which fixes their order: the NF-e settings are
    // loaded first and the certificate instance is refreshed afterwards. Posting them separately
    // would let other events of that thread run between the two.
    g.recarregarConfigNfe = [app] {
        if (!app) return;
        QMetaObject::invokeMethod(app.data(), [app] {
            if (!app) return;
            app->carregarConfigNfe();
            app->atualizarInstanciaCertificadoDigital();
        }, Qt::QueuedConnection);
    };
    // A null poller is ignored. That covers the time between the wiring of these hooks and the
    // creation of the poller later in the controller's factory.
    g.iniciarPollerIFood = [app] {
        if (app) QMetaObject::invokeMethod(app.data(), [app] { if (app && app->pollingIFood) app->pollingIFood->start(); }, Qt::QueuedConnection);
    };
    g.pararPollerIFood = [app] {
        if (app) QMetaObject::invokeMethod(app.data(), [app] { if (app && app->pollingIFood) app->pollingIFood->stop(); }, Qt::QueuedConnection);
    };
    // A plain pointer, because the hook below has to answer on the calling thread and so cannot
    // post its question to the controller's thread as the others do. It relies on the controller
    // outliving the hooks' use.
    AppController* estado = &controller;
    // Read by the sales' sync on its thread: a flag of a poller that lives with the process.
    g.pollerIFoodRodando = [estado] { return estado->pollingIFood && !estado->pollingIFood->stopped(); };
    // A poller start waits on the UI thread's clock.
    g.adiar = [app](std::chrono::milliseconds atraso, std::function<void()> f) {
        if (app) QMetaObject::invokeMethod(app.data(), [app, atraso, f] { if (app) QTimer::singleShot(atraso, app.data(), f); }, Qt::QueuedConnection);
    };
}
}  // namespace

void AppModule::ligarSincronizacao(AppController& controller, Injector& injector)
{
    // One repository instance answers both the controller's base source and the engine, so the two
    // read the base through the same object. The callback holds it by shared pointer, which keeps
    // it valid for as long as the controller keeps the function.
    auto repositorio = injector.get<IBaseCentralizadaRepository>();
    controller.fonteBaseCentralizada = [repositorio] { return repositorio->getFirst(); };
    SincronizacaoService::Dependencias d;
    d.baseCentralizada = repositorio;
    d.fila = injector.get<ISincronizacaoRepositoryLocal>();
    d.sincronizacoes = std::make_shared<SincronizacaoSincService>();
    d.servicos = servicosSincronizacao(injector);
    // The store, the sync information and the context are plain addresses inside the controller,
    // with no ownership attached. The engine may not use them after the controller is gone, and
    // the controller must not be moved or copied to another place.
    d.store = &controller.baseCentralizada;
    d.sincInfo = &controller.sincInfo;
    d.contexto = &controller;
    // Every field of d has to be set by now, since it is moved into the engine here. The
    // controller keeps the engine, and the SincronizacaoService binding later returns this same
    // pointer; before this line that binding would deliver null.
    controller.motorSincronizacao = std::make_shared<SincronizacaoService>(std::move(d));
    // Fills in the hooks object that the entity services already hold, instead of replacing it.
    // Passing it by reference is what makes the functions set now visible to services created
    // earlier in bindsAplicacao.
    ligarGanchosSincronizacao(controller, *injector.get<ServicosEntidades>()->ganchos());
}

void AppModule::ligarEstadoGlobal(AppController& controller, Injector& injector)
{
    // The two services without which the state cannot start. Both are resolved before any source
    // is assigned, so when one is missing the exception leaves controller.fontes unchanged.
    auto operadores = exigidoNaRaiz<IOperadorService>(injector, "o serviço de operadores");
    auto permissoes = exigidoNaRaiz<IPermissoesService>(injector, "o serviço de permissões");
    // The sources are functions and not values: the controller calls them when it needs the data
    // and gets the current row each time. Each captures its service by shared pointer, so the
    // services live as long as the sources that use them.
    AppController::Fontes& f = controller.fontes;
    f.semOperadores = [operadores] { return operadores->getAll().empty(); };
    f.permissoes = [permissoes] { return permissoes->getFirst(); };
    // The optional sources follow one pattern: the function is first cleared and then set if the
    // service is bound. An empty function thus marks an absent source, and whoever calls it has to
    // test it first, as calling an empty std::function throws.
    f.nfeConfig = nullptr;
    if (auto nfe = seLigadoNaRaiz<INfeConfigService>(injector)) f.nfeConfig = [nfe] { return nfe->getFirst(); };
    f.configMesasComandas = nullptr;
    if (auto mesas = seLigadoNaRaiz<IConfigMesasComandasService>(injector)) {
        f.configMesasComandas = [mesas] { return mesas->getFirst(); };
        // The root's service and the global state live as long as each other.
        if (auto servico = std::dynamic_pointer_cast<ConfigMesasComandasService>(mesas)) {
            // The hook is stored in the service, so a strong reference to the controller would
            // close a cycle: the controller's source above already holds the service.
            QPointer<AppController> app(&controller);
            // Runs directly on the thread that saves, so the global state is up to date as soon as
            // the hook returns. The matching hook of the sync posts the same setter to the
            // controller's thread instead, because it is called from the engine's thread.
            servico->aoSalvar = [app](const ConfigMesasComandasDto& config) {
                if (app) app->setConfigMesasComandasDto(config);
            };
        }
    }
    f.dadosEmpresa = nullptr;
    if (auto empresas = seLigadoNaRaiz<IDadosEmpresaService>(injector)) f.dadosEmpresa = [empresas] { return empresas->getFirst(); };
    f.configDispositivo = nullptr;
    if (auto dispositivo = seLigadoNaRaiz<IConfigDispositivoService>(injector))
        f.configDispositivo = [dispositivo] { return dispositivo->getFirst(); };
    // Release notes that cannot be read or parsed count as "no notes", so a malformed text does
    // not interrupt the start.
    f.novidadesDaVersao = []() -> std::optional<ReleaseNote> {
        try {
            return ReleaseNote::fromJson(NovidadesDaVersao::novidades());
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    f.sincronizacaoIFood = SincronizacaoIFood::ligar(injector);
    // The configuration service is created for each call, so nothing is kept between calls. The
    // pair's order is part of the contract with the controller: first the device name, then its
    // serial. As both are QString, swapping them would compile without a warning.
    f.configPagamentoIntegrado = [](const BaseCentralizadaDto& base) {
        PagamentoIntegradoConfigService config;
        const PagamentoIntegradoConfigDto row = config.getOuCriar(base);
        return std::pair<QString, QString>(row.nomeDispositivo, row.serialDispositivo);
    };
    // The log is not purged here: this only gives the controller the means, and the controller
    // decides when to call it. Without a bound event repository the function stays empty.
    f.purgarEventosIFood = nullptr;
    if (auto eventos = seLigadoNaRaiz<IEventIFoodRepositoryLocal>(injector))
        f.purgarEventosIFood = [eventos] { eventos->deleteOldestsEventsIFood(); };
}

namespace {
// Exposes the AppController under one of its base interfaces. The result shares the controller's
// ownership, and the static_cast adjusts the address to the part belonging to I, which matters
// with several bases. It also makes the compiler reject an interface the controller does not
// derive from.
template <typename I>
void bindParteDoEstadoGlobal(Injector& injector)
{
    injector.bindLazySingleton<I>([](Injector& inj) {
        auto controller = inj.get<AppController>();
        return std::shared_ptr<I>(controller, static_cast<I*>(controller.get()));
    });
}
}  // namespace

// Registers lazy views, so the controller is not created by this call. Consumers that need just
// the operator or the company ask for the narrow interface and do not depend on AppController. To
// expose another one, derive the controller from it and add a line here.
void AppModule::ligarInterfacesEstadoGlobal(Injector& injector)
{
    bindParteDoEstadoGlobal<ISessaoOperador>(injector);
    bindParteDoEstadoGlobal<IEmpresaAtual>(injector);
    bindParteDoEstadoGlobal<INfeConfigAtual>(injector);
    bindParteDoEstadoGlobal<IEstadoAplicacao>(injector);
    bindParteDoEstadoGlobal<IConfigMesasComandasAtual>(injector);
    bindParteDoEstadoGlobal<ISincronizacaoIFood>(injector);
    bindParteDoEstadoGlobal<IClienteHubAtual>(injector);
    // The store is a member and not a base of the controller, so the template above cannot serve
    // it. The aliasing pointer addresses the member while keeping the controller alive.
    injector.bindLazySingleton<SincronizacaoStore>([](Injector& inj) {
        auto controller = inj.get<AppController>();
        return std::shared_ptr<SincronizacaoStore>(controller, &controller->sincInfo);
    });
}

void AppModule::binds(Injector& injector)
{
    // PlatformSources receives the bare address, so the object must stay valid after this function
    // returns; a plain local would leave it dangling. Being static, it lives until the process
    // ends, and repeated calls pass the same object. It is set before the registrations, so no
    // factory can run earlier than it.
    static InstalacaoAwsStorageSettings storage;
    PlatformSources::setAwsStorageSettings(&storage);
    bindsAplicacao(injector);
}

// The top-level routes, one feature module each, in the table's order.
std::vector<ModuleRoute> AppModule::routes() const
{
    // Each entry pairs a path with a function that builds its module on demand, so creating the
    // table constructs no module. The function installed by the static initialiser below calls
    // this on a temporary AppModule without an injector, so entries must not rely on binds having
    // run or on members of this object. A new top-level screen needs an entry here to be found
    // both by the router and by the check for existing paths.
    return {
        ModuleRoute::nested(QStringLiteral("/"), [] { return std::make_shared<PrimeirosPassosModule>(); }),
        ModuleRoute::nested(QStringLiteral("/apresentacao_aplicativo"), [] { return std::make_shared<ApresentacaoAplicativoModule>(); }),
        ModuleRoute::nested(QStringLiteral("/restaurar_backup"), [] { return std::make_shared<RestaurarBackupModule>(); }),
        ModuleRoute::nested(QStringLiteral("/configuracoes"), [] { return std::make_shared<ConfiguracoesModule>(); }),
        ModuleRoute::nested(QStringLiteral("/dados_empresa"), [] { return std::make_shared<DadosEmpresaModule>(); }),
        ModuleRoute::nested(QStringLiteral("/configuracoes_pendentes_nfe"), [] { return std::make_shared<ConfiguracoesPendentesNFeModule>(); }),
        ModuleRoute::nested(QStringLiteral("/paf"), [] { return std::make_shared<PAFModule>(); }),
        ModuleRoute::nested(QStringLiteral("/configuracao_dispositivo"), [] { return std::make_shared<ConfigDispositivoModule>(); }),
        ModuleRoute::nested(QStringLiteral("/nfe_config"), [] { return std::make_shared<NfeConfigModule>(); }),
        ModuleRoute::nested(QStringLiteral("/dashboard"), [] { return std::make_shared<DashboardModule>(); }),
        ModuleRoute::nested(QStringLiteral("/relatorios"), [] { return std::make_shared<RelatoriosModule>(); }),
        ModuleRoute::nested(QStringLiteral("/dispositivo"), [] { return std::make_shared<DispositivoModule>(); }),
        ModuleRoute::nested(QStringLiteral("/operador"), [] { return std::make_shared<OperadorModule>(); }),
        ModuleRoute::nested(QStringLiteral("/log_autenticacao"), [] { return std::make_shared<LogAutenticacaoModule>(); }),
        ModuleRoute::nested(QStringLiteral("/recebimento_pagamento"), [] { return std::make_shared<RecebimentoPagamentoModule>(); }),
        ModuleRoute::nested(QStringLiteral("/produto"), [] { return std::make_shared<ProdutoModule>(); }),
        ModuleRoute::nested(QStringLiteral("/estoque"), [] { return std::make_shared<EstoqueModule>(); }),
        ModuleRoute::nested(QStringLiteral("/cliente"), [] { return std::make_shared<ClienteModule>(); }),
        ModuleRoute::nested(QStringLiteral("/prod_grupo"), [] { return std::make_shared<ProdGrupoModule>(); }),
        ModuleRoute::nested(QStringLiteral("/prod_unidade"), [] { return std::make_shared<ProdUnidadeModule>(); }),
        ModuleRoute::nested(QStringLiteral("/pdv"), [] { return std::make_shared<PdvModule>(); }),
        ModuleRoute::nested(QStringLiteral("/mesas_comandas"), [] { return std::make_shared<MesasComandasModule>(); }),
        ModuleRoute::nested(QStringLiteral("/permissoes"), [] { return std::make_shared<PermissoesModule>(); }),
        ModuleRoute::nested(QStringLiteral("/delivery"), [] { return std::make_shared<DeliveryModule>(); }),
    };
}

namespace {
// The screens ask whether a path exists before any router is made (the route table's tiles).
[[maybe_unused]] const bool rotasInstaladas =
    (Router::setApplicationRoutes([] { return AppModule().routes(); }), true);
}  // namespace
