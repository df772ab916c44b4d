/*
 * Deletes delivery orders through the real desk controller and its dialogs, with local fakes for
 * the marketplace and the catalogue, and checks the rows, the requests sent and the dialogs shown.
 * Orders are imported from the fake marketplace or stored by local(), and the desk has to load()
 * before naDesk() can find them. Some tests start the whole flow with excluir() and answer its
 * dialogs by key; others take the steps from DeliveryExcluirPedido::passos and run them in a
 * StepperLoadingController. criarDesk() hands the fixture's services to the desk, so a replaced
 * service needs a new desk, while the flags behind its lambdas are read at call time.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include "component_test.h"
#include "shared/components/app_theme.h"
#include "fake_catalogo_online.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/impressora_config/impressora_config_service.h"
#include "modules/administrativo/ponto_impressao_config/services/ponto_impressao_config_service.h"
#include "modules/integracoes/delivery/controllers/delivery_controller.h"
#include "modules/integracoes/delivery/controllers/delivery_pedido_controller.h"
#include "modules/integracoes/delivery/pages/components/cancelar_pedido_ifood_dialog.h"
#include "modules/integracoes/delivery/pages/delivery_excluir_pedido.h"
#include "modules/integracoes/delivery/pages/delivery_pedido_acoes.h"
#include "modules/integracoes/delivery/services/delivery_service.h"
#include "modules/integracoes/delivery/submodules/catalogo_online/services/pedido_catalogo_online_service.h"
#include "modules/integracoes/delivery/submodules/ifood/api/api_ifood_exceptions.h"
#include "modules/integracoes/delivery/submodules/ifood/repositories/configuracao_ifood_repository_local.h"
#include "modules/mesas_comandas/services/ordem_pagamento_api_service.h"
#include "modules/pdv/components/excluir_negociacao.h"
#include "modules/pdv/submodules/venda/stores/venda_cliente_store.h"
#include "modules/pdv/submodules/venda/stores/venda_delivery_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/stores/venda_ordem_pagamento_store.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/produto/services/produto_service.h"
#include "pedidos_ifood_fixture.h"
#include "shared/comprovante/comprovante_service.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/dialogs/stepper_loading/stepper_loading_controller.h"
#include "shared/components/dialogs/stepper_loading/stepper_loading_dialog.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/utils/instalacao_settings.h"
#include "tcp_sink.h"
#include "escpos_decoder.h"

using S = EnumDeliveryPedidoStatus;

namespace {

// Turns a coroutine into a plain call: it runs the event loop until the task is done, for up to 15
// seconds, then rethrows the task's error at the call site or returns its value. For a void task
// the last branch is compiled out and nothing is returned.
template <typename R>
R esperar(QCoro::Task<R>&& t)
{
    auto o = startTask(std::move(t));
    EXPECT_TRUE(waitUntil([&] { return o->done; }, 15000));
    if (o->error) std::rethrow_exception(o->error);
    if constexpr (!std::is_void_v<R>) return *o->value;
}

// Joins the texts of the labels at any depth below the widget, hidden ones included, so a message
// is found wherever the dialog places it. The bar between labels means a text split over two
// labels does not match. Null gives an empty string, which lets failure messages pass
// ModalRoute::top() when no dialog is open.
QString textoDe(QWidget* w)
{
    QStringList out;
    if (!w) return {};
    for (auto* l : w->findChildren<QLabel*>()) out << l->text();
    return out.join(QLatin1Char('|'));
}

// The top dialog once it shows `texto`.
ModalRoute* dialogoCom(const QString& texto, int ms = 8000)
{
    // The poll stores the top route on each turn, so after a timeout d may be null or a dialog
    // with another text. That is why the text is tested again before returning: the caller gets
    // the right dialog or null.
    ModalRoute* d = nullptr;
    waitUntil([&] { return (d = ModalRoute::top()) != nullptr && textoDe(d).contains(texto); }, ms);
    return d && textoDe(d).contains(texto) ? d : nullptr;
}

// Stands in for the payment order service and keeps the ids it was asked to cancel, in order, so a
// test can tell one cancellation from two. Sending does nothing and answers 0.
struct OrdensGravadas : IOrdemPagamentoApiService {
    int enviarOrdemPagamento(const VendaDto&, const OrdemPagamentoConfigPosDto&) override { return 0; }
    void cancelarOrdemPagamento(int id) override { chamadas.push_back(id); }
    std::vector<int> chamadas;
};

// A desk interface without windows: the operation under progress is awaited directly, so its error
// reaches the caller, no terminal is chosen, and a print failure is dropped without calling its
// retry. The questions and errors that the tests answer are found through ModalRoute instead.
struct UiMuda : IDeliveryUi {
    QCoro::Task<void> emProgresso(QString, std::function<QCoro::Task<void>()> operacao) override { co_await operacao(); }
    QCoro::Task<std::optional<OrdemPagamentoConfigPosDto>> escolherTerminal(std::vector<OrdemPagamentoConfigPosDto>) override { co_return std::nullopt; }
    QCoro::Task<void> falhaImpressao(std::exception_ptr, std::function<QCoro::Task<void>()>) override { co_return; }
    QCoro::Task<QVariant> push(QString rota, QVariantMap) override
    {
        rotas.push_back(rota);
        co_return QVariant();
    }
    void voltarParaLista() override {}
    std::vector<QString> rotas;
};

// Packs an HTTP status and body into the marketplace's exception type, so that a step can be given
// a refusal without a request being made.
std::exception_ptr recusa(int status, const QByteArray& corpo)
{
    HttpResponse r;
    r.status = status;
    r.body = corpo;
    return std::make_exception_ptr(ApiIFoodException(QStringLiteral("Recusado"), r));
}

// Fixture that owns the fakes, the sale service and the desk. A test changes the members first and
// then, if the desk copies that member, calls criarDesk() again.
class ExclusaoPedidoTest : public PedidosIFoodFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the statements below use db(), erros and pedidos,
        // which this class inherits.
        PedidosIFoodFixture::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        catalogo = std::make_unique<test_support::FakeCatalogoOnline>();
        // The fake catalogue is reached through the process environment and the stored
        // installation key, not through a constructor argument, so both are set before a test
        // sends anything.
        qputenv("CATALOGO_ONLINE_API_URL", QByteArray::fromStdString(catalogo->url()));
        InstalacaoSettings::setValue(QStringLiteral("catalogoOnlineApiKey"), QString::fromStdString(catalogo->chave()));
        // No note service is given here. The test about a refused note builds its own sale service
        // for that reason.
        VendaService::Dependencias vd;
        vd.repository = std::make_shared<VendaRepositoryLocal>();
        vd.contas = std::make_shared<ContaPagarReceberService>();
        vd.analytics = std::make_shared<VendaAnalyticsColetaErros>();
        vd.catalogo = std::make_shared<CancelamentoPedidoCatalogoOnline>();
        vendas = std::make_shared<VendaService>(std::move(vd));
        // The terminal apps the card payments name.
        db().execute(QStringLiteral("INSERT INTO config_pagamento_integrado_pos (id_config_pagamento_integrado_pos, data_hora_criado, nome, serial, "
                                    "possui_pix) VALUES ('app-1', ?, 'POS 1', 'S1', 0), ('app-2', ?, 'POS 2', 'S2', 0)"),
                     {DbTime::nowText(), DbTime::nowText()});
        // The desk copies the vendas pointer, so it can be built only after the sale service
        // above.
        criarDesk();
        host.resize(1024, 680);
        // QWidget::isVisible() is true only while the ancestors up to the window are shown too, so
        // the button visibility checks depend on the host being on screen.
        host.show();
    }
    void TearDown() override
    {
        // A failed ASSERT leaves the test early with dialogs still open. They are dismissed and
        // the event loop settled while the desk still exists, because the flow started by
        // excluir() holds the desk by reference.
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        settle();
        if (desk_) desk_->dispose();
        desk_.reset();
        catalogo.reset();
        // The variable belongs to the process, so leaving it set would point later tests at a fake
        // that has been destroyed.
        qunsetenv("CATALOGO_ONLINE_API_URL");
        PedidosIFoodFixture::TearDown();
    }
    // Builds a desk from the members as they are now and disposes the one before it. A test that
    // still needs the old desk moves it out of desk_ first, as the card reversal test does.
    void criarDesk()
    {
        if (desk_) desk_->dispose();
        DeliveryController::Dependencias d;
        d.vendaRepository = std::make_shared<VendaRepositoryLocal>();
        d.vendaService = vendas;
        d.configuracaoIFood = std::make_shared<ConfiguracaoIFoodRepositoryLocal>();
        d.erros = erros;
        d.orderService = pedidos;
        d.comprovantes = impressao;
        // The receipt settings go in together with the printing service; with impressao null the
        // desk has neither, which is the case of a device without a printer.
        d.configComprovantes = impressao ? std::make_shared<ConfigComprovantesService>() : nullptr;
        d.ordemPagamentoApi = ordens;
        d.ui = ui;
        d.deliveryService = std::make_shared<DeliveryService>(DeliveryService::Dependencias{});
        // Records what the operator would be asked to authorise, then answers with the flag's
        // value at that moment. A test can flip autoriza between two runs without a new desk;
        // online and aplicativos below work the same way.
        d.autorizarCancelamento = [this](QWidget*, QString detalhes, QString) -> QCoro::Task<bool> {
            autorizacoes << detalhes;
            co_return autoriza;
        };
        d.online = [this]() -> QCoro::Task<bool> { co_return online; };
        // An id missing from the set answers nullopt, which is how a terminal app that is no
        // longer paired looks to the reversal step. The set starts empty, so a test has to name
        // the paired apps.
        d.aplicativoTransacao = [this](const QString& id) -> std::optional<PagamentoIntegradoPOSDto> {
            if (!aplicativos.contains(id)) return std::nullopt;
            PagamentoIntegradoPOSDto p;
            p.base.id = id;
            return p;
        };
        // An empty reverter leaves the dependency unset, the case of a desk without the terminals'
        // hub. It is copied here, so a test sets reverter before calling criarDesk().
        if (reverter) d.cancelarTransacaoPos = reverter;
        desk_ = std::make_shared<DeliveryController>(std::move(d));
    }
    // A printer on a local sink, with the cancellation receipt on.
    void ligarImpressora(test_support::TcpSink& sink)
    {
        // A second call while a printer is on changes nothing, so table rows that want one can
        // follow each other without storing the configuration again.
        if (impressao) return;
        ImpressoraConfigDto impressora;
        impressora.impressoraHabilitada = true;
        impressora.tipoComunicacaoImpressora = EnumPrinterType::network;
        impressora.ipComunicacao = QStringLiteral("127.0.0.1:%1").arg(sink.port());
        impressora.numeroColunas = 32;
        impressora.tamanhoBobinaImpressora = 58;
        impressora.configuracao = EnumPrinterMode::desabilitado;
        ImpressoraConfigService(std::make_shared<ImpressoraConfigRepositoryLocal>()).saveOrUpdate(impressora);
        DadosEmpresaDto empresa;
        empresa.nome = QStringLiteral("Lanchonete");
        empresa.cpfCnpj = QStringLiteral("11.222.333/0001-81");
        // The company record is stored just once, when there is none yet, since this method can
        // run again after a test has dropped impressao.
        if (!DadosEmpresaService().getFirst()) DadosEmpresaService().saveOrUpdate(empresa);
        auto produtos = std::make_shared<ProdutoService>(std::make_shared<ProdutoRepositoryLocal>());
        impressao = std::make_shared<ComprovanteService>(
            std::make_shared<DadosEmpresaService>(), std::make_shared<ImpressoraConfigService>(std::make_shared<ImpressoraConfigRepositoryLocal>()),
            std::make_shared<ConfigComprovantesService>(),
            std::make_shared<PontoImpressaoConfigService>(std::make_shared<PontoImpressaoConfigRepositoryLocal>(), nullptr, produtos));
        // The existing desk was built with a null printing service and would keep it, so a new one
        // is needed.
        criarDesk();
    }
    // A delivery order of this device, stored.
    VendaDto local(std::function<void(VendaDto&)> ajuste = {})
    {
        // Builds a consistent order: one item, quantity 1 at 20, no complements or discounts, so
        // the item and sale totals are 20. The totals are written by hand, so a change of price or
        // quantity has to be repeated in them. The result is the sale as the service returned it,
        // with the id the tests use.
        VendaDto v;
        v.tipoVenda = EnumTipoVenda::delivery;
        v.idDispositivo = BaseCentralizadaContext::idDispositivo();
        v.codigoDispositivo = 1;
        VendaItemDto i;
        i.idProduto = QStringLiteral("hamb");
        i.descricao = QStringLiteral("X-Burguer");
        i.unidade = QStringLiteral("UN");
        i.valorUnitario = 20;
        i.qtd = 1;
        i.valorTotalBruto = 20;
        i.valorTotalComplementos = 0;
        i.valorTotalLiquido = 20;
        i.valorTotalOperacao = 20;
        v.vendaItens.append(i);
        v.valorTotalComplementosItens = 0;
        v.valorTotalDescontoReaisItens = 0;
        v.valorTotalTaxasServico = 0;
        v.valorTotalBrutoItens = 20;
        v.valorTotalLiquidoItens = 20;
        v.valorTotalLiquido = 20;
        v.valorTotal = 20;
        // The order starts in preparation, to be paid in cash at the door, so it has no payment
        // entry of its own; a test that needs one appends it through ajuste.
        VendaDelivery d;
        d.status = S::emPreparo;
        d.statusDataHora = QDateTime::currentDateTime();
        d.tipoEntrega = EnumDeliveryTipoEntrega::entregaNoEndereco;
        d.pagamento = VendaDeliveryPagamento{EnumDeliveryMomentoCobranca::cobrancaNaEntrega, EnumDeliveryFormaPagamentoEntrega::dinheiro, 0, std::nullopt};
        v.delivery = d;
        VendaClienteDto c;
        c.nomeCliente = QStringLiteral("Ana Prado");
        EnderecoDto e;
        e.logradouro = QStringLiteral("Rua das Flores");
        e.numero = QStringLiteral("10");
        e.cep = QStringLiteral("13010-000");
        e.bairro = QStringLiteral("Centro");
        e.cidade = CidadeDto{.base = {.id = QStringLiteral("cid-campinas")}, .codigoCidade = 3509502, .descricao = QStringLiteral("Campinas"),
                             .siglaEstado = QStringLiteral("SP")};
        c.endereco = e;
        v.cliente = c;
        // Runs last, so it can override any default above, and before the save, so the change is
        // stored too. Calling an empty std::function throws, hence the test for the default
        // argument.
        if (ajuste) ajuste(v);
        return vendas->saveOrUpdate(v);
    }
    // A payment of 10 made on a terminal. The authorisation code names the rest: "C1" gives the
    // transaction "tx-C1" and the NSU "nsu-C1", so a test can recognise the payment by its code
    // alone. The app is the terminal app that the reversal later looks up.
    static VendaFormaPagamentoDto cartao(EnumFormaPagamento forma, std::optional<QString> app, const QString& autorizacao)
    {
        VendaFormaPagamentoDto p;
        // Creates the payment's id, which the transaction below copies; without this line there
        // would be no id to dereference.
        p.base.generateInitialFields();
        p.idDispositivo = BaseCentralizadaContext::idDispositivo();
        p.formaPagamento = forma;
        // A PIX has no card brand, and the reversal step shows the brand in its status text for
        // the cards.
        p.bandeiraCartao = forma == EnumFormaPagamento::pix ? std::nullopt : std::optional<EnumBandeiraCartao>(EnumBandeiraCartao::visa);
        p.valor = 10;
        p.valorVenda = 10;
        p.valorRecebimento = 10;
        VendaFormaPagamentoTransacaoDto t;
        t.idTransacao = QStringLiteral("tx-") + autorizacao;
        t.codigoAutorizacao = autorizacao;
        t.modeloPos = posquin::EnumModeloPOS::stone;
        t.idConfigPagamentoIntegradoPos = app;
        t.idVendaFormaPagamento = *p.base.id;
        t.nsuTransacao = QStringLiteral("nsu-") + autorizacao;
        p.transacao = t;
        return p;
    }
    // Looks the order up in the desk's own list by sale id. Null means that it is not listed,
    // which the tests use as proof that a deleted order has left the screen.
    std::shared_ptr<VendaStore> naDesk(const std::optional<QString>& id)
    {
        for (const auto& p : desk_->listaPedidos.items())
            if (p->base.peek().id == id) return p;
        return nullptr;
    }
    // Deletion keeps the row and fills data_hora_deletado, so this reads the stored column instead
    // of asking the desk or the store. The id must hold a value.
    bool apagada(const std::optional<QString>& id)
    {
        return !db().scalar(QStringLiteral("SELECT data_hora_deletado FROM venda WHERE id_venda = ?"), {*id}).isNull();
    }
    // Starts the deletion the way the screen does and returns at once, because the flow stops at
    // its dialogs and the test has to answer them. The outcome's done turns true after the last
    // dialog is closed. The order is captured by value, which keeps its store alive while the task
    // runs.
    std::shared_ptr<Outcome<void>> excluir(std::shared_ptr<VendaStore> p)
    {
        return startTask(DeliveryPedidoAcoes::rodar(&host, [this, p] { return DeliveryPedidoAcoes::atuais().excluir(&host, *desk_, p); }));
    }
    // The labels in step order, so one list comparison checks both which steps exist and their
    // sequence.
    static QStringList rotulos(const std::vector<std::shared_ptr<StepStore>>& passos)
    {
        QStringList out;
        for (const auto& s : passos) out << s->label;
        return out;
    }
    // Waits for the stepper to be the top dialog. If another dialog covers it the cast gives null,
    // and after 8 seconds so does this method.
    StepperLoadingDialog* stepper()
    {
        StepperLoadingDialog* s = nullptr;
        waitUntil([&] { return (s = dynamic_cast<StepperLoadingDialog*>(ModalRoute::top())) != nullptr; }, 8000);
        return s;
    }

    QWidget host;
    std::unique_ptr<test_support::FakeCatalogoOnline> catalogo;
    std::shared_ptr<UiMuda> ui = std::make_shared<UiMuda>();
    std::shared_ptr<OrdensGravadas> ordens = std::make_shared<OrdensGravadas>();
    std::shared_ptr<IComprovanteService> impressao;
    std::shared_ptr<DeliveryController> desk_;
    // The card reversal handed to the desk; empty means that no terminals' hub is bound.
    std::function<QCoro::Task<QDateTime>(VendaFormaPagamentoDto)> reverter;
    // Ids of the terminal apps that count as paired with this device.
    QSet<QString> aplicativos;
    // The details text of each authorisation asked for, in order; an empty list shows that a flow
    // stopped before that point.
    QStringList autorizacoes;
    bool autoriza = true;
    bool online = true;
};

}  // namespace

// The marketplace's final refusals, read from the body's "error.code", offer the deletion here;
// any other answer does not, and once offered the offer stays.
TEST(DeliveryStepIFood, OffersTheLocalDeletionOnlyForTheFinalRefusalCodes)
{
    struct Caso {
        const char* caso;
        std::exception_ptr erro;
        bool oferece;
    };
    // For "OrderNotFound" this gives {"error":{"code":"OrderNotFound","message":"x"}}.
    auto corpo = [](const char* codigo) { return QByteArray(R"({"error":{"code":")") + codigo + R"(","message":"x"}})"; };
    // Four codes offer the deletion and seven answers do not. Status 400 appears on both sides, so
    // the code decides and not the status. The near misses have the code as a number, at the top
    // level, or in plain text, and the last one carries the right JSON in an exception of another
    // type.
    const Caso casos[] = {
        {"deadline", recusa(400, corpo("OrderExceededCancellationDeadline")), true},
        {"not found", recusa(404, corpo("OrderNotFound")), true},
        {"bad request", recusa(400, corpo("400 BAD_REQUEST")), true},
        {"forbidden", recusa(403, corpo("Forbidden")), true},
        {"other code", recusa(400, corpo("OrderAlreadyCancelled")), false},
        {"code not a string", recusa(400, R"({"error":{"code":7}})"), false},
        {"error not an object", recusa(400, R"({"error":"OrderNotFound"})"), false},
        {"code at the top", recusa(400, R"({"code":"OrderNotFound"})"), false},
        {"not json", recusa(400, "OrderNotFound"), false},
        {"no answer", std::make_exception_ptr(ApiIFoodException(QStringLiteral("Sem resposta"))), false},
        {"not the marketplace's", std::make_exception_ptr(AppException(QStringLiteral(R"({"error":{"code":"OrderNotFound"}})"))), false},
    };
    for (const Caso& c : casos) {
        // A new step for each case, since its flag stays set once raised. The two callbacks do
        // nothing because only the error handling is exercised.
        StepIFood passo([](QWidget*) -> QCoro::Task<void> { co_return; }, [](StepStore&, bool) -> QCoro::Task<void> { co_return; });
        EXPECT_EQ(StepIFood::ofereceExcluirAqui(c.erro), c.oferece) << c.caso;
        passo.onError(c.erro);
        EXPECT_EQ(passo.exibirExcluirAqui.peek(), c.oferece) << c.caso;
        // A second refusal with a code outside the list: after "deadline" the flag stays true, and
        // after "other code" it stays false.
        passo.onError(recusa(400, corpo("Other")));
        EXPECT_EQ(passo.exibirExcluirAqui.peek(), c.oferece) << c.caso << " (never reset)";
    }
}

// Which steps a deletion has, by the order's origin, the printer and its card payments.
TEST_F(ExclusaoPedidoTest, TheStepsFollowTheOrdersOriginPrinterAndCardPayments)
{
    // Declared at the top so that it outlives the loop: the stored printer configuration names
    // this sink's port.
    test_support::TcpSink sink;
    ASSERT_EQ(importar(pedidoBase("o-1")), QString());
    const QString idIFood = *ultimaVenda->base.id;
    struct Caso {
        const char* caso;
        // A factory and not a stored order, so that the sale is created or read when its turn
        // comes, after the printer and the receipt settings of that case are in place.
        std::function<std::shared_ptr<VendaStore>()> pedido;
        bool impressora;
        bool cancelamentoNoComprovante;
        QStringList passos;
    };
    const QString excluir = QStringLiteral("Excluir pedido"), catalogoCancel = QStringLiteral("Cancelar pedido"),
                  imprimir = QStringLiteral("Imprimir comprovante"), pos = QStringLiteral("Cancelar transação POS");
    // Reads the saved sale back and wraps it in a store directly, so these cases do not need the
    // desk to load its list.
    auto lido = [this](const VendaDto& v) { return VendaStoreFactory::fromDto(vendas->getById(*v.base.id)); };
    const Caso casos[] = {
        {"plain", [&] { return lido(local()); }, false, true, {excluir}},
        {"catalogue", [&] { return lido(local([](VendaDto& v) { v.delivery->idCatalogoOnline = QStringLiteral("20"); })); }, false, true,
         {excluir, catalogoCancel}},
        {"printer with the receipt on", [&] { return lido(local()); }, true, true, {excluir, imprimir}},
        {"printer with the receipt off", [&] { return lido(local()); }, true, false, {excluir}},
        {"cards and a PIX on terminals",
         [&] {
             return lido(local([](VendaDto& v) {
                 v.pagamento.formasPagamento.append(cartao(EnumFormaPagamento::pix, QStringLiteral("app-1"), QStringLiteral("P1")));
                 v.pagamento.formasPagamento.append(cartao(EnumFormaPagamento::cartaoCredito, QStringLiteral("app-1"), QStringLiteral("C1")));
             }));
         },
         true, false, {excluir, imprimir, pos}},  // the PIX asks for the receipt; it is never reversed
        {"only a PIX", [&] { return lido(local([](VendaDto& v) { v.pagamento.formasPagamento.append(cartao(EnumFormaPagamento::pix, QStringLiteral("app-1"), QStringLiteral("P1"))); })); },
         false, true, {excluir}},
        {"marketplace", [&] { return VendaStoreFactory::fromDto(vendas->getById(idIFood)); }, false, true, {excluir}},
    };
    for (const Caso& c : casos) {
        if (c.impressora) ligarImpressora(sink);
        else {
            // The printer is taken away in two moves: the service is dropped and the desk rebuilt,
            // because the old desk still holds it.
            impressao.reset();
            criarDesk();
        }
        // Saved before the steps are built, since the list of steps depends on it. The PIX receipt
        // is on in all the cases, which is why the order with a PIX gets a print step even with
        // the cancellation receipt off.
        ConfigComprovantesService cfg;
        ConfigComprovantesDto cc = cfg.getConfig();
        cc.habilitadoCancelamento = c.cancelamentoNoComprovante;
        cc.habilitadoPix = true;
        cfg.saveOrUpdate(cc);
        auto pedido = c.pedido();
        // This only builds the list. No step runs, so nothing is deleted and the imported order
        // remains usable for the last case.
        const auto passos = esperar(DeliveryExcluirPedido::passos(&host, *desk_, pedido, std::nullopt));
        EXPECT_EQ(rotulos(passos), c.passos) << c.caso;
        // The marketplace's first step has the same label as the local one, so the label list
        // cannot tell them apart; the type does.
        EXPECT_EQ(dynamic_cast<StepIFood*>(passos.front().get()) != nullptr, pedido->isIFood()) << c.caso;
        // The deletion itself offers no retry button, while the steps that follow it do.
        for (const auto& s : passos) EXPECT_EQ(s->tentarNovamenteVisible, s->label != excluir) << c.caso << " " << s->label.toStdString();
    }
}

// Every check runs before any question: offline, the closed register, a note issued from the
// sale's note; a customer's open request on a device that does not receive the marketplace's
// orders blocks it. None asks anything, sends anything or deletes anything.
TEST_F(ExclusaoPedidoTest, ChecksRefuseBeforeAnyQuestionOrRequest)
{
    ASSERT_EQ(importar(pedidoBase("o-1")), QString());
    const QString idIFood = *ultimaVenda->base.id;
    // A cash payment of 20 covers the order. The closed register check needs an order with a
    // payment, which local() does not create.
    const VendaDto comPagamento = local([](VendaDto& v) {
        VendaFormaPagamentoDto p;
        p.idDispositivo = BaseCentralizadaContext::idDispositivo();
        p.formaPagamento = EnumFormaPagamento::dinheiro;
        p.valor = 20;
        p.valorVenda = 20;
        p.valorRecebimento = 20;
        v.pagamento.formasPagamento.append(p);
    });
    const QString agora = DbTime::nowText();
    // Two notes for one sale: the sale holds nf-1, and the update below makes nf-2 refer to nf-1.
    // The refusal expected later comes from nf-2, although the sale does not name it.
    db().execute(QStringLiteral("INSERT INTO nota_fiscal (id_nota_fiscal, data_hora_criado, modelo, is_ambiente_producao, chave_acesso, serie, numero, "
                                "data_hora_emissao, cnf, valor_total, situacao, id_dispositivo) VALUES ('nf-1', ?, 65, 0, 'k1', 1, 1, ?, '1', 20, 1, ?), "
                                "('nf-2', ?, 55, 0, 'k2', 1, 2, ?, '2', 20, 1, ?)"),
                 {agora, agora, BaseCentralizadaContext::idDispositivo(), agora, agora, BaseCentralizadaContext::idDispositivo()});
    db().execute(QStringLiteral("UPDATE nota_fiscal SET id_nota_fiscal_referenciada = 'nf-1' WHERE id_nota_fiscal = 'nf-2'"));
    const VendaDto comNota = local([](VendaDto& v) { v.idNotaFiscal = QStringLiteral("nf-1"); });
    // Loaded after the orders are stored, so that naDesk() finds all three.
    esperar(desk_->load());
    // The import has already sent requests, so the checks compare with this count and not with
    // zero.
    const size_t pedidosAntes = fake->requests().size();

    struct Caso {
        const char* caso;
        // Each case sets one obstacle and removes it afterwards, so the next case is refused for
        // its own reason and not for the one before.
        std::function<void()> preparar, desfazer;
        QString idVenda;
        QString mensagem;
    };
    const Caso casos[] = {
        {"offline", [&] { online = false; }, [&] { online = true; }, idIFood, QStringLiteral("Sem comunicação com a internet.")},
        {"register closed", [&] { db().execute(QStringLiteral("UPDATE fechamento_caixa SET data_fechamento = ?"), {DbTime::nowText()}); },
         [&] { db().execute(QStringLiteral("UPDATE fechamento_caixa SET data_fechamento = NULL")); }, *comPagamento.base.id,
         QStringLiteral("Não é possível excluir uma negociação já incluída em um fechamento de caixa.")},
        {"NF-e from the note", [] {}, [] {}, *comNota.base.id,
         QStringLiteral("É necessário cancelar a NF-e no detalhes da negociação antes de excluir o pedido.")},
    };
    for (const Caso& c : casos) {
        c.preparar();
        auto t = excluir(naDesk(c.idVenda));
        ModalRoute* erro = dialogoCom(c.mensagem);
        ASSERT_NE(erro, nullptr) << c.caso << " " << textoDe(ModalRoute::top()).toStdString();
        EXPECT_NE(dynamic_cast<ErrorDialog*>(erro), nullptr) << c.caso;
        // The flow waits for the error to be closed, so done cannot be expected before this key.
        QTest::keyClick(erro, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return t->done; })) << c.caso;
        EXPECT_FALSE(apagada(c.idVenda)) << c.caso;
        c.desfazer();
    }
    // Counted after the three refusals together: no request reached the marketplace and the
    // operator was not asked to authorise anything.
    EXPECT_EQ(fake->requests().size(), pedidosAntes);
    EXPECT_TRUE(autorizacoes.isEmpty());

    // The note issued from it cancelled: the question comes.
    db().execute(QStringLiteral("UPDATE nota_fiscal SET situacao = 3 WHERE id_nota_fiscal = 'nf-2'"));
    // The same sale as in the last case, with nf-2 now marked as cancelled. The flow gets past the
    // checks and the question warns that the sale's own note will be cancelled too. Escape
    // declines it.
    auto t = excluir(naDesk(comNota.base.id));
    ModalRoute* pergunta = dialogoCom(QStringLiteral("Obs.: A nota fiscal também será cancelada!"));
    ASSERT_NE(pergunta, nullptr) << textoDe(ModalRoute::top()).toStdString();
    EXPECT_TRUE(textoDe(pergunta).contains(QStringLiteral("Excluir o pedido?")));
    QTest::keyClick(pergunta, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return t->done; }));

    // The customer's open request, on a device that is not the marketplace's.
    db().execute(QStringLiteral("UPDATE venda SET delivery_ifood_consumidor_solicitou_cancelamento = 1 WHERE id_venda = ?"), {idIFood});
    // Another device now receives the marketplace's orders. The desk learns of this and of the
    // customer's request from load(), so it is loaded again before the order is tried.
    db().execute(QStringLiteral("UPDATE config_ifood SET id_dispositivo_polling = 'outro-dispositivo'"));
    esperar(desk_->load());
    ASSERT_FALSE(desk_->isDispositivoIFood);
    auto t2 = excluir(naDesk(idIFood));
    ModalRoute* aviso = dialogoCom(QStringLiteral("O cliente enviou um pedido de cancelamento."));
    ASSERT_NE(aviso, nullptr) << textoDe(ModalRoute::top()).toStdString();
    EXPECT_TRUE(textoDe(aviso).contains(QStringLiteral("É necessário aceitar ou rejeitar no dispositivo que recebe os pedidos do iFood.")));
    QTest::keyClick(aviso, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return t2->done; }));
    // Still the count taken at the start, so neither the blocked attempt nor the reloads of the
    // desk sent the marketplace anything.
    EXPECT_EQ(fake->requests().size(), pedidosAntes);
    EXPECT_FALSE(apagada(idIFood));
}

// A marketplace order paid into a closed register: while the marketplace still knows it the
// refusal is shown; once it no longer does, finishing is offered with the same message.
TEST_F(ExclusaoPedidoTest, AClosedRegisterOnAMarketplaceOrderTheMarketplaceForgotOffersFinishing)
{
    ASSERT_EQ(importar(pedidoBase("o-1")), QString());
    const QString id = *ultimaVenda->base.id;
    // Closed after the import, so the order's payment already belongs to the register being
    // closed.
    db().execute(QStringLiteral("UPDATE fechamento_caixa SET data_fechamento = ?"), {DbTime::nowText()});
    esperar(desk_->load());
    const QString mensagem = QStringLiteral("Não é possível excluir uma negociação já incluída em um fechamento de caixa.");

    // First attempt, with the order still known to the marketplace: the plain refusal, without the
    // offer to finish.
    auto t = excluir(naDesk(id));
    ModalRoute* erro = dialogoCom(mensagem);
    ASSERT_NE(erro, nullptr) << textoDe(ModalRoute::top()).toStdString();
    EXPECT_FALSE(textoDe(erro).contains(QStringLiteral("Deseja finalizar o pedido?")));
    QTest::keyClick(erro, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return t->done; }));
    EXPECT_EQ(fake->contar("GET", "/order/v1.0/orders/o-1"), 2u);  // the import's and the check's

    // From here the fake answers the order's lookup with 404 and OrderNotFound. The local data is
    // the same as in the first attempt, so the marketplace's answer alone turns the refusal into
    // an offer.
    fake->roteirizar("GET", "/order/v1.0/orders/o-1", {test_support::FakeIFood::Falha::naoEncontrado404, "OrderNotFound", "Order not found", "", 200});
    auto t2 = excluir(naDesk(id));
    ModalRoute* oferta = dialogoCom(QStringLiteral("Deseja finalizar o pedido?"));
    ASSERT_NE(oferta, nullptr) << textoDe(ModalRoute::top()).toStdString();
    EXPECT_TRUE(textoDe(oferta).contains(mensagem));
    QTest::keyClick(oferta, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return t2->done; }));
    EXPECT_FALSE(apagada(id));
    // Neither attempt may ask the marketplace to cancel, since both stop at the closed register.
    EXPECT_EQ(fake->contar("POST", "/order/v1.0/orders/o-1/requestCancellation"), 0u);
}

// A local order: the question, the pending payment order's question (declined: nothing happens,
// no authorisation asked), the payment order cancelled even when the authorisation is then
// refused, and the deletion through the stepper, which stays open until closed.
TEST_F(ExclusaoPedidoTest, ALocalOrderIsDeletedAfterItsQuestionsAndItsPendingPaymentOrderIsCancelledFirst)
{
    const VendaDto v = local([](VendaDto& v) {
        // 77 is the id that the payment service is expected to receive when this pending payment
        // order is cancelled.
        v.ordensPagamento.push_back(VendaOrdemPagamentoDto::novo({}, 77, std::nullopt, EnumStatusOrdemPagamento::pendente, QStringLiteral("POS 1")));
    });
    esperar(desk_->load());
    auto p = naDesk(v.base.id);
    ASSERT_NE(p, nullptr);
    const QString ordemPendente = QStringLiteral("O pedido possui uma ordem de pagamento pendente. Deseja excluir a ordem de pagamento?");

    // Declined.
    auto t = excluir(p);
    ModalRoute* pergunta = dialogoCom(QStringLiteral("Excluir o pedido?"));
    ASSERT_NE(pergunta, nullptr);
    // The sale has no note, so the question carries no remark about cancelling one.
    EXPECT_FALSE(textoDe(pergunta).contains(QStringLiteral("Obs.:")));
    QTest::keyClick(pergunta, Qt::Key_Return);
    ModalRoute* ordem = dialogoCom(ordemPendente);
    ASSERT_NE(ordem, nullptr) << textoDe(ModalRoute::top()).toStdString();
    EXPECT_TRUE(textoDe(ordem).contains(QStringLiteral("Excluir ordem de pagamento")));
    // Escape declines the second question, which ends the whole deletion and not just the
    // cancellation of the payment order.
    QTest::keyClick(ordem, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return t->done; }));
    EXPECT_TRUE(ordens->chamadas.empty());
    EXPECT_TRUE(autorizacoes.isEmpty());

    // Confirmed, then the authorisation refused: the payment order stays cancelled.
    autoriza = false;
    auto t2 = excluir(p);
    QTest::keyClick(dialogoCom(QStringLiteral("Excluir o pedido?")), Qt::Key_Return);
    QTest::keyClick(dialogoCom(ordemPendente), Qt::Key_Return);
    // No dialog is answered after the refused authorisation: the flow ends by itself.
    ASSERT_TRUE(waitUntil([&] { return t2->done; }));
    // The payment order is cancelled before the authorisation is asked for, so a refusal there
    // does not bring it back: 77 was sent, while the sale stays live.
    EXPECT_EQ(ordens->chamadas, std::vector<int>{77});
    // The order's store is updated as well, and that is what keeps the third run from asking about
    // the payment order again.
    EXPECT_TRUE(p->ordensPagamento.peek()->items().front()->cancelada());
    ASSERT_EQ(autorizacoes.size(), 1);
    EXPECT_TRUE(autorizacoes[0].startsWith(QStringLiteral("Permissão concedida para excluir a venda Nº")));
    EXPECT_FALSE(apagada(v.base.id));

    // Again, allowed: no payment order is pending any more; the stepper deletes it.
    autoriza = true;
    auto t3 = excluir(p);
    QTest::keyClick(dialogoCom(QStringLiteral("Excluir o pedido?")), Qt::Key_Return);
    // The stepper is the next dialog after the question, with no payment order question between
    // them.
    StepperLoadingDialog* s = stepper();
    ASSERT_NE(s, nullptr) << textoDe(ModalRoute::top()).toStdString();
    ASSERT_TRUE(waitUntil([&] { return s->controller().operacaoFinalizada.peek(); }, 8000));
    EXPECT_EQ(s->labelShown(0), QStringLiteral("Pedido excluído"));
    // Still a single 77: the third run did not cancel the payment order again.
    EXPECT_EQ(ordens->chamadas, std::vector<int>{77});
    EXPECT_TRUE(apagada(v.base.id));
    EXPECT_EQ(naDesk(v.base.id), nullptr);
    // Lets pending events run first, so that a close already queued would have happened before the
    // check that the stepper is still open.
    settle();
    EXPECT_EQ(ModalRoute::top(), s);  // no automatic close
    QTest::keyClick(s, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return t3->done; }));
}

// The marketplace refuses the cancellation: its final codes offer "EXCLUIR AQUI" (refused while
// the customer has no address; otherwise the order is deleted here with the operator's reason
// and the stepper closes); another code or a body that is not JSON shows its text and nothing more.
TEST_F(ExclusaoPedidoTest, TheMarketplacesRefusalOffersExcluirAquiOnlyForItsFinalCodes)
{
    using F = test_support::FakeIFood;
    struct Caso {
        const char* caso;
        F::Roteiro roteiro;
        bool oferece;
        QString texto;  // part of the step's error
    };
    // The case that offers the deletion goes last, as it continues past the loop's early exit to
    // the layout, keyboard and address checks. The other two end with their orders still live.
    const Caso casos[] = {
        {"other code", {F::Falha::recusado400, "OrderAlreadyCancelled", "Pedido já cancelado", "", 400}, false, {}},
        {"not json", {F::Falha::corpo, "", "", "pedido recusado", 400}, false, {}},
        {"deadline", {F::Falha::recusado400, "OrderExceededCancellationDeadline", "Prazo excedido", "", 400}, true, {}},
    };
    int n = 0;
    for (const Caso& c : casos) {
        // Each case has its own order, o-1 to o-3, so the scripted answer and the request count of
        // one route do not mix with another's.
        const std::string idPedido = "o-" + std::to_string(++n);
        ASSERT_EQ(importar(pedidoBase(idPedido)), QString()) << c.caso;
        const QString id = *ultimaVenda->base.id;
        esperar(desk_->load());
        const std::string rota = "/order/v1.0/orders/" + idPedido + "/requestCancellation";
        fake->roteirizar("POST", rota, c.roteiro);
        auto p = naDesk(id);
        ASSERT_NE(p, nullptr);
        auto t = excluir(p);
        CancelarPedidoIFoodDialog* motivos = nullptr;
        // A marketplace order asks for a cancellation reason in its own dialog, where a local
        // order asks "Excluir o pedido?".
        ASSERT_TRUE(waitUntil([&] { return (motivos = dynamic_cast<CancelarPedidoIFoodDialog*>(ModalRoute::top())) != nullptr; }, 8000)) << c.caso;
        motivos->selecionar(0);
        QTest::keyClick(motivos, Qt::Key_Return);
        StepperLoadingDialog* s = stepper();
        ASSERT_NE(s, nullptr) << c.caso;
        // The wait is on the step's status because the flow is not done: after a failure the
        // stepper stays open until it is closed.
        ASSERT_TRUE(waitUntil([&] { return s->controller().steps().front()->statusError(); }, 8000)) << c.caso;
        settle();
        // One request, so a refusal is not followed by an automatic second attempt.
        EXPECT_EQ(fake->contar("POST", rota), 1u) << c.caso;
        EXPECT_FALSE(s->errorShown(0).isEmpty()) << c.caso;
        // Found by object name. The button exists in all three cases, and its visibility is what
        // tells them apart.
        auto* botao = s->findChild<QPushButton*>(QStringLiteral("btn excluir aqui"));
        ASSERT_NE(botao, nullptr) << c.caso;
        EXPECT_EQ(botao->isVisible(), c.oferece) << c.caso;
        EXPECT_FALSE(s->retryButton()->isVisible()) << c.caso;
        if (!c.oferece) {
            // Either way of closing is accepted: if Escape leaves the stepper open, its close
            // button is clicked.
            QTest::keyClick(s, Qt::Key_Escape);
            if (ModalRoute::top() == s) s->closeButton()->click();
            ASSERT_TRUE(waitUntil([&] { return t->done; })) << c.caso;
            EXPECT_FALSE(apagada(id)) << c.caso;
            EXPECT_NE(naDesk(id), nullptr) << c.caso;
            continue;
        }
        // Looked at narrow and wide; the offer is reached by Tab.
        for (const QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
            host.resize(tamanho);
            settle();
            host.grab().save(QStringLiteral("/tmp/delivery_excluir_aqui_%1x%2.png").arg(tamanho.width()).arg(tamanho.height()));
            EXPECT_TRUE(botao->isVisible());
            EXPECT_LE(s->geometry().right(), host.width()) << tamanho.width();
        }
        s->setFocus();
        // Each Tab goes to the widget that has the focus at that moment, as a user's key press
        // would. Twelve presses are the limit, so an unreachable button fails the check below
        // instead of looping for ever.
        for (int i = 0; i < 12 && QApplication::focusWidget() != botao; ++i) QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : s, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), botao);
        // Without an address: refused, nothing deleted.
        auto cliente = p->cliente.peek();
        auto endereco = cliente->endereco.peek();
        // The address is removed from the store in memory only, and the old value is kept so that
        // it can be put back for the second attempt.
        cliente->endereco.setValue(nullptr);
        botao->setFocus();
        // Space here and Return below, so both keys are seen to work on the button.
        QTest::keyClick(botao, Qt::Key_Space);
        ModalRoute* semCliente = dialogoCom(QStringLiteral("É necessário selecionar um cliente antes de excluir o pedido."));
        ASSERT_NE(semCliente, nullptr) << textoDe(ModalRoute::top()).toStdString();
        QTest::keyClick(semCliente, Qt::Key_Escape);
        // Closing the refusal leads back to the stepper with the offer still in it, so the
        // operator can correct the customer and try again.
        ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == s; }));
        EXPECT_FALSE(apagada(id));
        cliente->endereco.setValue(endereco);
        botao->setFocus();
        QTest::keyClick(botao, Qt::Key_Return);
        // Nobody closes the stepper here: this deletion closes it, unlike the ordinary one, which
        // waits for the operator.
        ASSERT_TRUE(waitUntil([&] { return t->done; }, 8000)) << textoDe(ModalRoute::top()).toStdString();
        EXPECT_EQ(ModalRoute::top(), nullptr);
        EXPECT_TRUE(apagada(id));
        // The stored reason must be the constant of the local deletion, not the text of the entry
        // selected in the dialog.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT delivery_ifood_motivo_cancelamento FROM venda WHERE id_venda = ?"), {id}).toString(),
                  DeliveryExcluirPedido::kMotivoExcluirAqui);
        // The order must not be marked as cancelled by the marketplace, which refused it. COALESCE
        // reads an unset column as 0.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COALESCE(delivery_ifood_cancelado_pelo_ifood, 0) FROM venda WHERE id_venda = ?"), {id}).toInt(), 0);
        EXPECT_EQ(naDesk(id), nullptr);
    }
}

// Each outside call of a deletion is one request: the marketplace's cancellation request, the
// catalogue's cancel (its id percent-encoded in the path), and nothing to the marketplace for a
// catalogue order.
TEST_F(ExclusaoPedidoTest, EachOutsideCallOfADeletionIsOneRequest)
{
    ASSERT_EQ(importar(pedidoBase("o-1")), QString());
    const QString idIFood = *ultimaVenda->base.id;
    // The slash is deliberate: left as it is, "20/x" would become two path segments, so the
    // request must carry 20%2Fx.
    const VendaDto doCatalogo = local([](VendaDto& v) { v.delivery->idCatalogoOnline = QStringLiteral("20/x"); });
    esperar(desk_->load());
    const size_t antes = fake->requests().size();

    // Runs a deletion's steps without the stepper's window and rethrows the failure of a step, so
    // that an unexpected refusal fails the test.
    auto rodar = [&](std::shared_ptr<VendaStore> p, std::optional<DeliveryPedidoMotivoCancelamento> motivo) {
        auto passos = esperar(DeliveryExcluirPedido::passos(&host, *desk_, p, motivo));
        StepperLoadingController c(false, passos);
        auto t = startTask(c.init());
        // The marketplace's step tells that the request was sent.
        waitUntil([&] {
            // The marketplace's step waits for its notice to be closed, so the polling closes it
            // on the way. The short 50 ms search keeps each turn brief, and a run without a notice
            // just goes on to test done.
            if (auto* aviso = dialogoCom(QStringLiteral("Cancelamento aceito"), 50)) QTest::keyClick(aviso, Qt::Key_Return);
            return t->done;
        }, 8000);
        EXPECT_TRUE(t->done);
        if (t->error) std::rethrow_exception(t->error);
    };
    rodar(naDesk(doCatalogo.base.id), std::nullopt);
    const auto dels = catalogo->requests("DELETE", "pedidos/");
    ASSERT_EQ(dels.size(), 1u);
    EXPECT_NE(dels[0].target.find("20%2Fx"), std::string::npos);
    EXPECT_EQ(fake->requests().size(), antes);
    // A catalogue order is deleted here at once, while the marketplace order below stays live
    // after its request.
    EXPECT_TRUE(apagada(doCatalogo.base.id));

    rodar(naDesk(idIFood), DeliveryPedidoMotivoCancelamento{501, QStringLiteral("PROBLEMAS DE SISTEMA")});
    // Exactly one more than before, so the catalogue order above added nothing and this one sent a
    // single request.
    ASSERT_EQ(fake->requests().size(), antes + 1);
    EXPECT_EQ(fake->requests().back().path, "/order/v1.0/orders/o-1/requestCancellation");
    // Still the one call made for the catalogue order; the marketplace order did not add another.
    EXPECT_EQ(catalogo->requests("DELETE", "pedidos/").size(), 1u);
    // Nothing here until the marketplace's cancellation event.
    EXPECT_FALSE(apagada(idIFood));
}

// The card reversals, after the deletion: each instalment named while it runs; without the
// terminals' hub, or with the app no longer paired, the step fails with the cause; a retry skips
// what was reversed.
TEST_F(ExclusaoPedidoTest, CardReversalsNameTheirInstalmentFailWithTheCauseAndARetryResumes)
{
    // Three payments, of which two are cards. The PIX between them is not reversed, so the
    // instalments are counted 1/2 and 2/2 and not out of three.
    const VendaDto v = local([](VendaDto& v) {
        v.pagamento.formasPagamento.append(cartao(EnumFormaPagamento::cartaoCredito, QStringLiteral("app-1"), QStringLiteral("C1")));
        v.pagamento.formasPagamento.append(cartao(EnumFormaPagamento::pix, QStringLiteral("app-1"), QStringLiteral("P1")));
        v.pagamento.formasPagamento.append(cartao(EnumFormaPagamento::cartaoDebito, QStringLiteral("app-2"), QStringLiteral("D1")));
    });
    esperar(desk_->load());
    auto p = naDesk(v.base.id);
    ASSERT_NE(p, nullptr);
    auto passos = esperar(DeliveryExcluirPedido::passos(&host, *desk_, p, std::nullopt));
    ASSERT_EQ(rotulos(passos).last(), QStringLiteral("Cancelar transação POS"));
    auto* pos = dynamic_cast<StepCancelarTransacaoPosStore*>(passos.back().get());
    ASSERT_NE(pos, nullptr);
    StepperLoadingController c(false, passos);
    // Only the first card's app is paired for now. app-2 is added later, to let the retry succeed.
    aplicativos = {QStringLiteral("app-1")};
    // Gives the text an operator would read for a failed run, or an empty string for one that
    // succeeded.
    auto rodar = [&](bool retry) {
        auto t = startTask(c.init(retry));
        EXPECT_TRUE(waitUntil([&] { return t->done; }, 8000));
        return t->error ? ErrorDialog::textOf(t->error) : QString();
    };

    // No hub bound: the cause follows the message; the sale is already deleted.
    EXPECT_EQ(rodar(false), QStringLiteral("Não foi possível cancelar a transação.\nA integração com os terminais de pagamento não está disponível."));
    // The reversal comes after the deletion in the step list, so its failure does not bring the
    // sale back.
    EXPECT_TRUE(apagada(v.base.id));
    // The status text is set before the reversal is tried, so after a failure it still names the
    // instalment that stopped: first of two, credit, Visa.
    EXPECT_EQ(pos->statusCancelamento->statusText.peek(), QStringLiteral("Parcela: 1/2 - Cartão de crédito - Visa"));

    // Bound in the running desk's place: the first reversed, the second's app no longer paired.
    std::vector<QString> revertidas;
    // Records the authorisation code of each payment it is given and answers with the time of the
    // reversal.
    reverter = [&](VendaFormaPagamentoDto pagamento) -> QCoro::Task<QDateTime> {
        revertidas.push_back(pagamento.transacao->codigoAutorizacao);
        co_return QDateTime::currentDateTime();
    };
    // The first controller and its steps were built on this desk, so it is kept alive here.
    // Emptying desk_ stops criarDesk() from disposing it; the test does that itself at the end.
    auto antigo = desk_;
    desk_.reset();
    criarDesk();
    passos = esperar(DeliveryExcluirPedido::passos(&host, *desk_, p, std::nullopt));
    // The sale was already deleted in the first run, so the deletion step of the new list is
    // marked as done and the run is about the reversals.
    passos.front()->setStatus(EnumStepStatus::success);
    StepperLoadingController c2(false, passos);
    auto t = startTask(c2.init(false));
    ASSERT_TRUE(waitUntil([&] { return t->done; }, 8000));
    ASSERT_TRUE(t->error);
    EXPECT_EQ(ErrorDialog::textOf(t->error), QStringLiteral("Não foi possível cancelar a transação.\nO aplicativo que realizou a transação \"D1\" "
                                                             "não está mais vinculado com este dispositivo."));
    auto* pos2 = dynamic_cast<StepCancelarTransacaoPosStore*>(passos.back().get());
    EXPECT_EQ(pos2->statusCancelamento->statusText.peek(), QStringLiteral("Parcela: 2/2 - Cartão de débito - Visa"));
    // The first card was reversed before the second failed, and the PIX was not passed to the
    // reversal.
    EXPECT_EQ(revertidas, std::vector<QString>{QStringLiteral("C1")});

    // The app paired again: the retry reverses only the second.
    aplicativos.insert(QStringLiteral("app-2"));
    // The same controller and steps are used again, since they know what has been reversed. The
    // expected list is C1, D1; starting over would give C1, C1, D1.
    auto t2 = startTask(c2.init(true));
    ASSERT_TRUE(waitUntil([&] { return t2->done; }, 8000));
    EXPECT_FALSE(t2->error) << ErrorDialog::textOf(t2->error).toStdString();
    EXPECT_EQ(revertidas, (std::vector<QString>{QStringLiteral("C1"), QStringLiteral("D1")}));
    EXPECT_TRUE(c2.operacaoFinalizada.peek());
    antigo->dispose();
}

// Accepting a customer's request on an order paid into a closed register is refused first.
TEST_F(ExclusaoPedidoTest, AcceptingACustomersRequestIsRefusedForAnOrderPaidIntoAClosedRegister)
{
    ASSERT_EQ(importar(pedidoBase("o-1")), QString());
    const QString id = *ultimaVenda->base.id;
    db().execute(QStringLiteral("UPDATE venda SET delivery_ifood_consumidor_solicitou_cancelamento = 1 WHERE id_venda = ?"), {id});
    // The customer's request needs an open dispute at the marketplace, which accepting it would
    // answer.
    fake->addDisputa("d-1");
    db().execute(QStringLiteral("UPDATE fechamento_caixa SET data_fechamento = ?"), {DbTime::nowText()});
    esperar(desk_->load());
    // The check is also called directly, to show that the desk sees the closed register before the
    // screen's action is tried.
    EXPECT_TRUE(esperar(desk_->checkPedidoEmCaixaFechado(nullptr, id)));
    auto t = startTask(DeliveryPedidoAcoes::rodar(&host, [&] { return DeliveryPedidoAcoes::atuais().aceitarCancelamento(&host, *desk_, naDesk(id)); }));
    ModalRoute* erro = dialogoCom(QStringLiteral("Não é possível cancelar um pedido com pagamento já incluído em um caixa já fechado."));
    ASSERT_NE(erro, nullptr) << textoDe(ModalRoute::top()).toStdString();
    QTest::keyClick(erro, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return t->done; }));
    EXPECT_EQ(fake->resolucaoDisputa("d-1"), "");
    db().execute(QStringLiteral("UPDATE fechamento_caixa SET data_fechamento = NULL"));
    // With the register open again the same check passes, although the customer's request is still
    // there: the register was the obstacle.
    EXPECT_FALSE(esperar(desk_->checkPedidoEmCaixaFechado(nullptr, id)));
}

namespace {
// The sale's note, as the tax authority answers its cancellation.
struct NotaRecusada : IVendaNotaFiscal {
    // The note is reported as present, so the sale service goes on to try its cancellation.
    bool existe(const QString&) override { return true; }
    bool cancelar(const QString& id) override
    {
        // The id is kept to show that the cancellation was tried. The refusal is a plain false and
        // not an exception, so the step has to look at the result.
        pedidos << id;
        return false;
    }
    QStringList pedidos;
};
}  // namespace

// A local order whose note does not cancel is not deleted, and its step says so instead of
// telling a deletion.
TEST_F(ExclusaoPedidoTest, ALocalOrderWhoseNoteDoesNotCancelFailsItsStepAndStaysLive)
{
    const QString agora = DbTime::nowText();
    db().execute(QStringLiteral("INSERT INTO nota_fiscal (id_nota_fiscal, data_hora_criado, modelo, is_ambiente_producao, chave_acesso, serie, numero, "
                                "data_hora_emissao, cnf, valor_total, situacao, id_dispositivo) VALUES ('nf-9', ?, 65, 0, 'k9', 1, 9, ?, '9', 20, 1, ?)"),
                 {agora, agora, BaseCentralizadaContext::idDispositivo()});
    auto nota = std::make_shared<NotaRecusada>();
    VendaService::Dependencias vd;
    vd.repository = std::make_shared<VendaRepositoryLocal>();
    vd.contas = std::make_shared<ContaPagarReceberService>();
    vd.analytics = std::make_shared<VendaAnalyticsColetaErros>();
    vd.notas = nota;
    // The running desk still holds the sale service without notes, so both the service and the
    // desk are replaced before the order is stored.
    vendas = std::make_shared<VendaService>(std::move(vd));
    criarDesk();
    const VendaDto v = local([](VendaDto& v) { v.idNotaFiscal = QStringLiteral("nf-9"); });
    esperar(desk_->load());
    auto p = naDesk(v.base.id);
    ASSERT_NE(p, nullptr);
    auto passos = esperar(DeliveryExcluirPedido::passos(&host, *desk_, p, std::nullopt));
    StepperLoadingController c(false, passos);
    auto t = startTask(c.init());
    ASSERT_TRUE(waitUntil([&] { return t->done; }, 8000));
    ASSERT_TRUE(t->error);
    // The step must fail with this text; the false from the note service must not end as a
    // successful step.
    EXPECT_EQ(ErrorDialog::textOf(t->error), QStringLiteral("A nota fiscal não foi cancelada: o pedido não foi excluído."));
    EXPECT_EQ(nota->pedidos, QStringList{QStringLiteral("nf-9")});
    EXPECT_FALSE(apagada(v.base.id));
    // The store is checked besides the row: an order that was not deleted must not look cancelled
    // on the screen, and it stays in the desk's list.
    EXPECT_FALSE(p->vendaCancelada.peek());
    EXPECT_NE(naDesk(v.base.id), nullptr);
}
