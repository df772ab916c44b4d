/*
 * Checks the sale controller's payment, finishing, note document, customer and delivery actions
 * against a database, with a scripted UI in place of the dialogs. A test fills the open sale with
 * adicionar() and pagar(), sets the answers the UI will give, runs the action through rodar() or
 * finalizar(), and compares the calls recorded in fin.chamadas with the rows stored. Time is a
 * fixture value too: relogioAcao is moved forward by hand where two presses must count as
 * separate. The later suites cover the finishing steps, the cash drawer over a socket, and the
 * delivery customer's form controller.
 */
#include "pdv_finalizar_support.h"

#include "tcp_sink.h"

#include "modules/cliente/stores/cliente_store.h"
#include "modules/pdv/components/pdv_cliente_delivery.h"
#include "modules/pdv/components/pdv_finalizacao_steps.h"
#include "modules/pdv/pdv_controller_pagamento_host.h"
#include "modules/pdv/submodules/venda/stores/venda_delivery_store.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/stores/venda_atendimento_store.h"
#include "utilvano/extensions/string_extension.h"

using namespace pdv_fin_test;

namespace {

// Four names for the same fixture, so that the tests are grouped by subject in the results.
// GoogleTest builds a new fixture object for each test, so no sale or scripted answer passes from
// one to the next.
class PagamentoPdvTest : public FinalizarFixture {};
class FinalizarVendaTest : public FinalizarFixture {};
class CpfCnpjNotaTest : public FinalizarFixture {};
class ClienteAtendenteTest : public FinalizarFixture {};

// A sale that has had no payment carries a null payment object, which counts as zero here.
double totalPago(const VendaStorePtr& v) { return v->pagamento() ? v->pagamento()->valorTotalPago() : 0; }

TEST_F(PagamentoPdvTest, ProposesCashWhileThePageIsOpenAndRestoresThePaymentsOnReturn)
{
    adicionar(cafe, 2);
    const VendaStorePtr v = controller->venda.peek();
    std::vector<std::pair<EnumFormaPagamento, double>> vistos;
    // The hook runs while the scripted page is open. It first records what the controller proposed
    // and then adds a payment, as an operator would before leaving without finishing.
    fin.naPagina = [&](const QString&) {
        for (const auto& p : v->pagamento()->formasPagamentos()) vistos.emplace_back(p->formaPagamento.peek(), p->valor.peek());
        pagar(EnumFormaPagamento::pix, 1);  // taken on the page, then left without finishing
    };
    ASSERT_EQ(rodar(controller->pagamento()), QString());
    EXPECT_EQ(fin.chamadas, QStringList{QStringLiteral("pagina pdv_pagamento")});
    ASSERT_EQ(vistos.size(), 1u);
    EXPECT_EQ(vistos[0].first, EnumFormaPagamento::dinheiro);
    // The proposal is cash for the whole total: two coffees at 3.00 give 6.00.
    EXPECT_DOUBLE_EQ(vistos[0].second, 6.0);
    // Both the proposed cash and the pix added on the page are gone on return, and the payment
    // object with them, so the sale is as it was before the page opened.
    EXPECT_EQ(v->pagamento(), nullptr);

    // A payment stored before stays; the ones added on the page go.
    pagar(EnumFormaPagamento::dinheiro, 2);
    // A creation date is what marks a payment as stored. The base fields are copied, dated and
    // written back, which imitates a stored payment without a save.
    BaseStoreFields salvo = *v->pagamento()->formasPagamentos()[0]->base;
    salvo.dataHoraCriado = agora;
    *v->pagamento()->formasPagamentos()[0]->base = salvo;
    vistos.clear();
    // Moves past the 400 ms guard against double presses, otherwise this call would be ignored as
    // a repeat of the one before.
    relogioAcao += std::chrono::seconds(1);
    ASSERT_EQ(rodar(controller->pagamento()), QString());
    ASSERT_EQ(vistos.size(), 1u);  // a sale with payments gets no proposal
    ASSERT_EQ(v->pagamento()->formasPagamentos().size(), 1u);
    // The stored 2.00 survives the return, while the pix of 1.00 that the hook added again is
    // dropped.
    EXPECT_DOUBLE_EQ(totalPago(v), 2.0);

    // A second press within 400 ms opens nothing and leaves no proposed payment behind.
    v->setPagamento(nullptr);
    // One millisecond short of the guard, counted from the last accepted press. The call is
    // ignored without an error, so the empty result does not show that a page opened. The empty
    // call list shows that it did not.
    relogioAcao += std::chrono::milliseconds(399);
    fin.chamadas.clear();
    ASSERT_EQ(rodar(controller->pagamento()), QString());
    EXPECT_TRUE(fin.chamadas.isEmpty());
    EXPECT_EQ(v->pagamento(), nullptr);
}

TEST_F(PagamentoPdvTest, AttendancesGetNoProposalAndDeliveriesOpenTheirOwnPage)
{
    controller->venda.peek()->setTipoVenda(EnumTipoVenda::atendimento);
    adicionar(cafe);
    // Starts at -1 so that a hook that did not run cannot be mistaken for a page opened with no
    // payments.
    int pagamentos = -1;
    fin.naPagina = [&](const QString&) {
        const auto& pg = controller->venda.peek()->pagamento();
        pagamentos = pg ? static_cast<int>(pg->formasPagamentos().size()) : 0;
    };
    ASSERT_EQ(rodar(controller->pagamento()), QString());
    EXPECT_EQ(pagamentos, 0);

    // Loading a delivery replaces the open sale, so the coffee has to be added again.
    ASSERT_EQ(rodar(controller->load(EnumTipoVenda::delivery, std::nullopt, nullptr, nullptr)), QString());
    adicionar(cafe);
    fin.chamadas.clear();
    relogioAcao += std::chrono::seconds(1);
    ASSERT_EQ(rodar(controller->pagamento()), QString());
    EXPECT_EQ(fin.chamadas, QStringList{QStringLiteral("pagina pdv_pagamento_delivery")});
    relogioAcao += std::chrono::seconds(1);
    // With both arguments true the same delivery goes to the ordinary payment page, and its
    // emitirNFCeDelivery is switched on along the way.
    ASSERT_EQ(rodar(controller->pagamento(true, true)), QString());
    EXPECT_EQ(fin.chamadas.last(), QStringLiteral("pagina pdv_pagamento"));
    EXPECT_TRUE(controller->venda.peek()->delivery()->emitirNFCeDelivery.peek());
}

TEST_F(PagamentoPdvTest, RolesAreCheckedInsideTheActions)
{
    // An empty role stands for nobody logged in, and it is allowed everything checked here. The
    // attendant may save an attendance but not take payment, finish or touch the register.
    struct Caso {
        std::optional<EnumFuncaoOperador> funcao;
        bool pagar, finalizar, salvar, caixa;
    };
    const std::vector<Caso> casos = {
        {std::nullopt, true, true, true, true},
        {EnumFuncaoOperador::admin, true, true, true, true},
        {EnumFuncaoOperador::caixa, true, true, true, true},
        {EnumFuncaoOperador::atendente, false, false, true, false},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(PdvPapeis::permitido(AcaoPdv::pagamento, c.funcao), c.pagar);
        EXPECT_EQ(PdvPapeis::permitido(AcaoPdv::finalizarVenda, c.funcao), c.finalizar);
        EXPECT_EQ(PdvPapeis::permitido(AcaoPdv::salvarAtendimento, c.funcao), c.salvar);
        for (AcaoPdv a : {AcaoPdv::abrirCaixa, AcaoPdv::sangria, AcaoPdv::suprimento, AcaoPdv::fecharCaixa, AcaoPdv::abrirGaveta})
            EXPECT_EQ(PdvPapeis::permitido(a, c.funcao), c.caixa);
    }

    // The keys and the payment page reach the same refusal, whatever the screen shows.
    logado = operador(QStringLiteral("op-atend"), QStringLiteral("Ari"), EnumFuncaoOperador::atendente, 5);
    adicionar(cafe);
    const QString recusa = QStringLiteral("Usuário atendente não tem permissão para esta operação.");
    EXPECT_EQ(rodar(controller->pagamento()), recusa);
    QString erro;
    // An action that throws leaves no result, so finalizar() returns an empty optional and hands
    // over the text through erro. That differs from false, which means the finish stopped after
    // telling the operator.
    EXPECT_EQ(finalizar(true, &erro), std::nullopt);
    EXPECT_EQ(erro, recusa);
    EXPECT_TRUE(fin.chamadas.isEmpty());
    EXPECT_EQ(vendasGravadas(), 0);
}

TEST_F(FinalizarVendaTest, ACounterSaleIsStoredShownAsLastSaleAndOpensTheDrawer)
{
    logado = operador(QStringLiteral("op-caixa"), QStringLiteral("Carla"), EnumFuncaoOperador::caixa);
    // Two at 4.50 make 9.00, and 10 is paid, which gives the change of 1.00 checked further down.
    adicionar(paoDeQueijo, 2);
    pagar(EnumFormaPagamento::dinheiro, 10);
    // The store is kept to compare afterwards, because a successful finish puts a different store
    // in the controller.
    const VendaStorePtr aberta = controller->venda.peek();
    ASSERT_EQ(finalizar(), true);
    ASSERT_EQ(fin.passos.size(), 1u);
    EXPECT_EQ(fin.passos[0], QStringList{QStringLiteral("Finalizar negociação")});
    EXPECT_EQ(fin.chamadas, (QStringList{QStringLiteral("Aguarde..."), QStringLiteral("stepper")}));
    EXPECT_EQ(vendasGravadas(), 1);
    EXPECT_EQ(gaveta->aberturas, 1);

    const VendaStorePtr salva = controller->venda.peek();
    // The controller now holds a new store with an id, and the last-sale panel points to that same
    // store. Code that kept the old pointer would still be looking at the unsaved sale.
    EXPECT_NE(salva, aberta);
    ASSERT_TRUE(salva->base().id.has_value());
    EXPECT_EQ(controller->ultimaVendaStore.venda.peek(), salva);
    EXPECT_FALSE(controller->ultimaVendaStore.finalizadaComPendencia.peek());
    EXPECT_DOUBLE_EQ(salva->valorTroco(), 1.0);
    EXPECT_EQ(salva->idOperador, std::optional<QString>(QStringLiteral("op-caixa")));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT data_hora_finalizada IS NOT NULL FROM venda")).toInt(), 1);
    // Items of a counter sale carry the cashier without asking.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM venda_item WHERE id_operador = 'op-caixa'")).toInt(), 2);

    // The page then moves on to a new empty counter sale, beside the last-sale panel.
    controller->aposFinalizar();
    // The finish itself leaves the stored sale open in the controller. It is aposFinalizar() that
    // swaps in the empty one, while the panel keeps showing the last.
    EXPECT_TRUE(controller->venda.peek()->listaItens().empty());
    EXPECT_TRUE(controller->isNegociacao());
    EXPECT_TRUE(controller->ultimaVendaVisible());
}

TEST_F(FinalizarVendaTest, TheChecksRunInOrderAndABackOutStoresNothing)
{
    // One finish from start to end: how the sale is prepared, the UI calls expected in order, and
    // the outcome. An empty resultado means that the action threw and erro holds its text. With
    // false the reason, if there is one, was shown through the UI.
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
        QStringList chamadas;
        std::optional<bool> resultado;
        QString erro;
    };
    // Total 6.00 in cash, so the change is the amount paid minus six: 206 gives 200.00 and 205.99
    // gives 199.99.
    auto vendaDe = [this](double pago) {
        adicionar(cafe, 2);  // 6.00
        pagar(EnumFormaPagamento::dinheiro, pago);
    };
    const QString aguarde = QStringLiteral("Aguarde...");
    const QString stepper = QStringLiteral("stepper");
    std::vector<Caso> casos;
    // The threshold is inclusive: a change of exactly 200.00 is asked about. The refusal comes
    // before "Aguarde...", so no other step has begun.
    casos.push_back({"change of 200.00 asks and VOLTAR stops",
                     [&] {
                         vendaDe(206);
                         fin.troco = false;
                     },
                     {QStringLiteral("Confirmar troco")}, false, {}});
    casos.push_back({"change of 199.99 asks nothing", [&] { vendaDe(205.99); }, {aguarde, stepper}, true, {}});
    // The search is offered first, and the error appears because it comes back without a customer.
    casos.push_back({"store credit without customer", [&] {
                         adicionar(cafe);
                         pagar(EnumFormaPagamento::crediario, 3);
                     },
                     {QStringLiteral("buscar cliente"),
                      QStringLiteral("erro: O cliente deve ser informado para negociações com a forma de pagamento \"Crediário\".")},
                     false, {}});
    // The register check comes before the change and document questions, so the list of calls is
    // empty. It throws, unlike the refusals that are shown.
    casos.push_back({"closed register refuses before anything", [&] {
                         vendaDe(6);
                         db().execute(QStringLiteral("DELETE FROM fechamento_caixa"));
                     },
                     {}, std::nullopt, QStringLiteral("Não é possível realizar esta operação com o caixa fechado.")});
    // One cent above 10,000.00 requires an identified customer. The scripted false declines the
    // offer to select one, and the finish stops.
    casos.push_back({"NFC-e above 10,000.00 without customer", [&] {
                         habilitarNfce();
                         adicionar(cafe);
                         controller->venda.peek()->listaItens()[0]->setValorUnitario(10000.01);
                         pagar(EnumFormaPagamento::dinheiro, 10000.01);
                         fin.confirmacoes = {false};
                     },
                     {QStringLiteral("CPF/CNPJ na nota"), aguarde, QStringLiteral("Selecionar Cliente")}, false, {}});
    // The limit is exclusive: exactly 10,000.00 goes through without a customer.
    casos.push_back({"NFC-e of exactly 10,000.00 goes on", [&] {
                         habilitarNfce();
                         fin.documentoCliente.reset();
                         adicionar(cafe);
                         controller->venda.peek()->listaItens()[0]->setValorUnitario(10000);
                         pagar(EnumFormaPagamento::dinheiro, 10000);
                     },
                     {QStringLiteral("CPF/CNPJ na nota"), aguarde, stepper}, true, {}});
    // Three stages in order: the document for the note, the confirmation of the homologation
    // environment, and then the saving.
    casos.push_back({"homologation is confirmed before the stamps", [&] {
                         habilitarNfce();
                         homologacao = true;
                         vendaDe(6);
                     },
                     {QStringLiteral("CPF/CNPJ na nota"), QStringLiteral("homologacao"), aguarde, stepper}, true, {}});
    // A card payment of 50 on a sale of 3.00 passes the questions and is refused later, once
    // "Aguarde..." is already up.
    casos.push_back({"a refused validation is shown", [&] {
                         adicionar(cafe);
                         pagar(EnumFormaPagamento::cartaoCredito, 50);
                     },
                     {aguarde}, false, {}});

    for (Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // An earlier case deletes the register, so it is reopened when needed. The sale, the
        // fiscal settings, the scripted UI and the homologation flag are reset as well, so that
        // the cases do not depend on their order.
        if (!fechamento->temCaixaAberto(BaseCentralizadaContext::idDispositivo())) abrirCaixa();
        controller->limparOperacao();
        controller->nfeConfig = std::nullopt;
        fin = FinUiFake();
        homologacao = false;
        // The sales of earlier cases stay in the database, so the count is compared with the one
        // taken just before and not with zero.
        const int antes = vendasGravadas();
        c.preparar();
        const VendaStorePtr v = controller->venda.peek();
        QString erro;
        const std::optional<bool> r = finalizar(true, &erro);
        EXPECT_EQ(r, c.resultado);
        EXPECT_EQ(erro, c.erro);
        QStringList chamadas = fin.chamadas;
        // A refused validation shows the service's own text.
        if (std::string(c.nome) == "a refused validation is shown") {
            // The last call is checked by its prefix and then removed, so the rest can be compared
            // with the expected list like the other cases.
            ASSERT_EQ(chamadas.size(), 2);
            EXPECT_TRUE(chamadas[1].startsWith(QStringLiteral("erro: "))) << chamadas[1].toStdString();
            chamadas.removeLast();
        }
        EXPECT_EQ(chamadas, c.chamadas);
        // Covers both false and the empty optional: either way nothing is stored, the sale is not
        // marked finished, and the same store stays open for another attempt.
        if (r != true) {
            EXPECT_EQ(vendasGravadas(), antes);
            EXPECT_FALSE(v->dataHoraFinalizada.peek().has_value());
            EXPECT_EQ(controller->venda.peek(), v);
        }
    }
}

TEST_F(PagamentoPdvTest, TheHostReversesNothingWithoutTheHubAndSaysSo)
{
    PdvPagamentoHost host(controller, {});
    adicionar(cafe);
    // Gives a payment an active transaction. The stone model is set here because the checks below
    // depend on a transaction being there, not on a terminal answering.
    auto ativa = [](const FormaPagamentoPtr& p) {
        auto t = std::make_shared<VendaFormaPagamentoTransacaoStore>();
        t->modeloPos = posquin::EnumModeloPOS::stone;
        p->transacao = t;
        return p;
    };
    // Three payments for which the host has nothing to refuse: a pix, a card sent as an order to
    // an app, and a card without a transaction.
    auto pix = ativa(pagar(EnumFormaPagamento::pix, 1));
    auto ordem = ativa(pagar(EnumFormaPagamento::cartaoCredito, 1));
    ordem->serialOrdemPagamentoAplicativo = QStringLiteral("SN-1");
    auto semTransacao = pagar(EnumFormaPagamento::cartaoDebito, 1);
    for (const auto& p : {pix, ordem, semTransacao}) EXPECT_EQ(rodar(host.cancelarTransacoesPOS(nullptr, p)), QString());
    // With no payment named, the host looks over those of the sale. The three present so far raise
    // no error, but the active debit card added next does.
    EXPECT_EQ(rodar(host.cancelarTransacoesPOS(nullptr, nullptr)), QString());
    auto cartao = ativa(pagar(EnumFormaPagamento::cartaoDebito, 1));
    EXPECT_EQ(rodar(host.cancelarTransacoesPOS(nullptr, nullptr)), QStringLiteral("Não foi possível cancelar a transação."));
    // The failed reversal leaves the transaction active, so the charge does not look undone.
    EXPECT_TRUE(cartao->transacaoAtiva());

    // The POS data switches are off until the fiscal settings carry them.
    EXPECT_FALSE(host.dadosPosConfig().has_value());
    habilitarNfce();
    // The fiscal settings bring a POS configuration with them, but its information switch is still
    // off.
    ASSERT_TRUE(host.dadosPosConfig().has_value());
    EXPECT_FALSE(host.verificaInformacoesPosHabilitado());
    EXPECT_EQ(host.idDispositivo(), BaseCentralizadaContext::idDispositivo());
}

TEST_F(FinalizarVendaTest, TheConsumptionLimitStopsOnlyAChangedStoredAttendance)
{
    limite = {true, 10};
    logado = operador(QStringLiteral("op-caixa"), QStringLiteral("Carla"), EnumFuncaoOperador::caixa);
    fin.atendente = operador(QStringLiteral("op-atend"), QStringLiteral("Ari"), EnumFuncaoOperador::atendente, 5);
    controller->venda.peek()->setTipoVenda(EnumTipoVenda::atendimento);
    // Two juices at 7.00 make 14.00, above the limit of 10. The limit is not asked about because
    // this attendance has not been stored before.
    adicionar(suco1, 2);  // 14.00, a new attendance
    ASSERT_EQ(finalizar(false), true);
    EXPECT_FALSE(fin.chamadas.contains(QStringLiteral("Limite excedido")));
    EXPECT_EQ(fin.passos.back(), QStringList{QStringLiteral("Salvar negociação")});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT data_hora_finalizada IS NULL FROM venda")).toInt(), 1);
    // The items carry the attendant chosen in the scripted dialog and not the logged cashier.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM venda_item WHERE id_operador = 'op-atend'")).toInt(), 2);

    // Reopened and changed: asked, "VOLTAR" stops; "PERMITIR" then needs a supervisor.
    const VendaStorePtr reaberta = VendaStoreFactory::fromDto(vendas->getById(*controller->venda.peek()->base().id, false));
    controller->venda = reaberta;
    waitUntil([] { return false; }, 600);  // the reference hash is taken 500 ms after loading
    // Makes sure that the reference exists before the coffee is added. Without it the sale could
    // not be recognised as changed, and the limit would not be asked about.
    ASSERT_FALSE(reaberta->alterada());
    adicionar(cafe);
    fin.chamadas.clear();
    fin.confirmacoes = {false};
    EXPECT_EQ(finalizar(false), false);
    // The new item asks for its attendant first.
    EXPECT_EQ(fin.chamadas, (QStringList{QStringLiteral("atendente?"), QStringLiteral("Limite excedido")}));
    // The 14.00 stored plus a coffee of 3.00 make 17.00, which is 7.00 over the limit of 10.00.
    EXPECT_EQ(fin.ultimaMensagem,
              QStringLiteral("O limite de consumo excedeu %1 neste atendimento.\n\nLimite: %2\nValor do atendimento: %3")
                  .arg(DoubleExtension::money(7), DoubleExtension::money(10), DoubleExtension::money(17)));
    // The operator answers PERMITIR, but the scripted supervisor refuses, so the save still stops.
    fin.confirmacoes = {true};
    ui.supervisor = {false};
    EXPECT_EQ(finalizar(false), false);
    EXPECT_EQ(ui.chamadas.count(QStringLiteral("supervisor")), 1);
    EXPECT_TRUE(ui.ultimaPermissao.startsWith(QStringLiteral("Permissão concedida para alterar o limite de consumo "))) << ui.ultimaPermissao.toStdString();
    EXPECT_TRUE(ui.ultimaPermissao.endsWith(QStringLiteral("Usuário sem permissão para autorizar o consumo.")));

    // An administrator confirms without the supervisor.
    logado = operador(QStringLiteral("op-admin"), QStringLiteral("Ana"), EnumFuncaoOperador::admin);
    fin.confirmacoes = {true};
    EXPECT_EQ(finalizar(false), true) << (fin.chamadas.join(QStringLiteral(" | ")) + QStringLiteral(" // ") + fin.erros.join(QStringLiteral(" | "))).toStdString();
    // The count stays at one, left over from the attempt above, which shows that the administrator
    // was not sent to a supervisor.
    EXPECT_EQ(ui.chamadas.count(QStringLiteral("supervisor")), 1);
}

TEST_F(FinalizarVendaTest, AStoreCreditSaleRegistersTheTypedCustomerWithTheCompanysCity)
{
    db().execute(QStringLiteral("INSERT INTO cidade (id_cidade, codigo_cidade, descricao, sigla_estado) VALUES ('cid-1', 4205407, "
                                "'Florianópolis', 'SC')"));
    // The city is set on the company before the sale is loaded again. It is the one that the typed
    // address, which has none, is expected to receive.
    empresa->empresa->endereco.cidade->base.id = QStringLiteral("cid-1");
    ASSERT_EQ(rodar(controller->load(EnumTipoVenda::negociacao, std::nullopt, nullptr, nullptr)), QString());
    adicionar(cafe, 2);
    // pagar() returns the payment it added, so the due date of the store credit can be set on it,
    // 30 days ahead.
    pagar(EnumFormaPagamento::crediario, 6)->setVencimento(agora.addDays(30));
    // No id is given, which is what makes this a typed customer and not a registered one.
    auto digitado = std::make_shared<VendaClienteStore>(std::nullopt, QStringLiteral("Lia"));
    auto rua = std::make_shared<EnderecoStore>();
    EnderecoDto d;
    d.logradouro = QStringLiteral("Rua D");
    d.numero = QStringLiteral("4");
    rua->fromDto(d);
    digitado->setEndereco(rua, std::nullopt);
    controller->venda.peek()->setCliente(digitado);
    fin.buscarCadastrar = false;  // "CADASTRAR"
    ASSERT_EQ(finalizar(), true) << (fin.chamadas.join(QStringLiteral(" | ")) + QStringLiteral(" // ") + fin.erros.join(QStringLiteral(" | "))).toStdString();
    EXPECT_EQ(fin.chamadas.mid(0, 2), (QStringList{QStringLiteral("Cliente não cadastrado"), QStringLiteral("Salvando cliente...")}));
    // One address row links everything: the customer Lia was registered, the typed street was
    // kept, and the city id came from the company.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM cliente_endereco e JOIN cliente c ON c.id_cliente = e.id_cliente "
                                         "WHERE c.nome = 'Lia' AND e.id_cidade = 'cid-1' AND e.logradouro = 'Rua D'")).toInt(), 1);
    const VendaStorePtr salva = controller->venda.peek();
    ASSERT_NE(salva->cliente(), nullptr);
    // The customer on the stored sale now has an id, so the sale refers to the registered row.
    EXPECT_TRUE(salva->cliente()->id.has_value());
    // One payment in store credit gives one account to receive.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM conta_pagar_receber")).toInt(), 1);
}

TEST_F(FinalizarVendaTest, TheDrawerOpensOnlyAfterAStoredSaleWithNewPayments)
{
    adicionar(cafe);
    pagar(EnumFormaPagamento::dinheiro, 5);
    const VendaStorePtr v = controller->venda.peek();
    // The next save fails once and the one after it works.
    vendas->falhas = 1;
    // A failed save is shown to the operator and returned as false, not thrown.
    EXPECT_EQ(finalizar(), false);
    EXPECT_EQ(fin.erros, QStringList{QStringLiteral("Disco cheio.")});
    EXPECT_EQ(gaveta->aberturas, 0);
    // The same store stays open with its items and payment, so the second finish needs no
    // retyping. The drawer opens on that attempt.
    EXPECT_EQ(controller->venda.peek(), v);
    EXPECT_EQ(vendasGravadas(), 0);
    ASSERT_EQ(finalizar(), true);
    EXPECT_EQ(gaveta->aberturas, 1);

    // An attendance whose payments were all stored before opens nothing.
    controller->limparOperacao();
    controller->venda.peek()->setTipoVenda(EnumTipoVenda::atendimento);
    adicionar(cafe);
    pagar(EnumFormaPagamento::dinheiro, 3);
    // Saving an attendance with a new payment opens the drawer too, which takes the count from 1
    // to 2.
    ASSERT_EQ(finalizar(false), true);
    EXPECT_EQ(gaveta->aberturas, 2);
    // Reloading from the database marks the cash as already stored. The finish below adds no
    // payment, so the count stays at 2.
    controller->venda = VendaStoreFactory::fromDto(vendas->getById(*controller->venda.peek()->base().id, false));
    ASSERT_EQ(finalizar(true), true) << (fin.chamadas.join(QStringLiteral(" | ")) + QStringLiteral(" // ") + fin.erros.join(QStringLiteral(" | "))).toStdString();
    EXPECT_EQ(gaveta->aberturas, 2);
}

TEST_F(FinalizarVendaTest, TheStepperShowsTheNoteAndReceiptStepsOnlyWhenDueAndMarksWhatIsPending)
{
    // Settings and expected outcome of one finish. An empty pendencia means that nothing is left
    // pending, and nfce is on unless a case turns it off.
    struct Caso {
        const char* nome;
        bool emissor;
        EmissorFake::Modo modo;
        bool previsto;
        bool falhaImpressao;
        bool pularNota;
        QStringList passos;
        QString pendencia;
        bool nfce = true;
    };
    const QString salvar = QStringLiteral("Finalizar negociação");
    const QString emitir = QStringLiteral("Emitir NFC-e");
    const QString imprimir = QStringLiteral("Imprimir comprovante");
    const std::vector<Caso> casos = {
        {"nothing due", false, EmissorFake::Modo::sucesso, false, false, false, {salvar}, {}, false},
        // Enabled without an emitter: the note is due and honestly reported as not linked.
        {"no emitter", false, EmissorFake::Modo::sucesso, false, false, false, {salvar}, QStringLiteral("NFC-e não vinculada")},
        {"note issued and receipts printed", true, EmissorFake::Modo::sucesso, true, false, false, {salvar, emitir, imprimir}, {}},
        {"note rejected and skipped", true, EmissorFake::Modo::rejeicao, true, false, true, {salvar, emitir, imprimir}, QStringLiteral("NFC-e não vinculada")},
        {"transmission failed and the dialog closed", true, EmissorFake::Modo::transmissao, true, false, false, {salvar, emitir, imprimir},
         QStringLiteral("NFC-e não vinculada")},
        {"receipts not printed", false, EmissorFake::Modo::sucesso, true, true, false, {salvar, imprimir},
         QStringLiteral("Comprovantes não impressos"), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A null emitter is how the absence of one is expressed, and that leaves the issuing step
        // out even when NFC-e is enabled.
        emissor = c.emissor ? std::make_shared<EmissorFake>() : nullptr;
        if (emissor) emissor->modo = c.modo;
        comprovantes = std::make_shared<ComprovantesFake>();
        comprovantes->previsto = c.previsto;
        comprovantes->falhar = c.falhaImpressao;
        // The services are wired again because the emitter and the receipts are new objects in
        // each case.
        religar();
        controller->limparOperacao();
        controller->nfeConfig = std::nullopt;
        if (c.nfce) habilitarNfce();
        fin = FinUiFake();
        fin.pularNota = c.pularNota;
        adicionar(cafe);
        pagar(EnumFormaPagamento::dinheiro, 3);
        // The finish succeeds in every case, rejected notes and failed prints included: once the
        // sale is stored, what fails later becomes a pending mark and not a failed sale.
        ASSERT_EQ(finalizar(), true);
        ASSERT_FALSE(fin.passos.empty());
        EXPECT_EQ(fin.passos.back(), c.passos);
        EXPECT_EQ(controller->ultimaVendaStore.finalizadaComPendencia.peek(), !c.pendencia.isEmpty());
        EXPECT_EQ(controller->ultimaVendaStore.mensagemFinalizadaComPendencia.peek(), c.pendencia);
        // The sale is linked to a note only when there is an emitter and it succeeds. Skipping the
        // step or closing the dialog leaves the link empty.
        const bool vinculada = c.emissor && c.modo == EmissorFake::Modo::sucesso;
        EXPECT_EQ(controller->venda.peek()->idNotaFiscal.peek().has_value(), vinculada);
    }
}

// "BUSCAR CLIENTE" on a note refused for its recipient: the chosen customer is stored on the sale
// before the retry, and the retry issues with it.
TEST_F(FinalizarVendaTest, TheCustomerChosenFromAFailedNoteIsSavedOnTheSaleBeforeTheRetry)
{
    ClienteDto mercado;
    mercado.nome = QStringLiteral("Mercado Sol");
    mercado.cnpj = QStringLiteral("11.222.333/0001-81");
    // The returned copy carries the id from the database, and that copy is handed to the sale
    // later.
    mercado = clientes->saveOrUpdate(mercado);
    emissor = std::make_shared<EmissorFake>();
    emissor->modo = EmissorFake::Modo::semCliente;
    PdvFinalizacaoServicos f = servicos();
    // The fixture's services are taken as they are, with the page opener alone replaced by one
    // that records the route and returns the customer at once.
    QStringList rotas;
    f.abrirPagina = [&rotas, mercado](const QString& rota, const QVariantMap&) -> QCoro::Task<QVariant> {
        rotas << rota;
        co_return QVariant::fromValue(mercado);
    };
    controller->setFinalizacao(f);
    habilitarNfce();
    // Negative while the hook has not yet acted. The hook uses it to act on the first failure
    // only, and it later holds the number of saves made up to then.
    int gravacoesAntes = -1;
    fin.mendarNota = [this, &gravacoesAntes](StepNotaFiscal& nota) -> QCoro::Task<void> {
        if (gravacoesAntes >= 0) co_return;
        gravacoesAntes = vendas->gravacoes;
        // For a note without a recipient two ways out are offered, in this order: search for a
        // customer, or skip the step.
        EXPECT_EQ(nota.opcoes(), (std::vector<StepNotaFiscal::Opcao>{StepNotaFiscal::Opcao::buscarCliente, StepNotaFiscal::Opcao::pularPasso}));
        co_await nota.executarOpcao(StepNotaFiscal::Opcao::buscarCliente, nullptr);
    };
    // One yes for the question whether to try again, so exactly one retry follows the failure.
    fin.tentarNovamente = {true};
    adicionar(cafe);
    pagar(EnumFormaPagamento::dinheiro, 3);
    ASSERT_EQ(finalizar(), true) << fin.chamadas.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(rotas, QStringList{QStringLiteral("/cliente/buscar")});
    EXPECT_EQ(emissor->chamadas, 2);
    ASSERT_TRUE(emissor->clienteEmitido);
    EXPECT_EQ(emissor->clienteEmitido->idCliente, mercado.base.id);
    // One save more than at the moment of the failure: the customer was written to the sale
    // already stored. The query below finds a single sale row with that customer's id.
    EXPECT_EQ(vendas->gravacoes, gravacoesAntes + 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT id_cliente FROM venda")).toString(), mercado.base.id.value_or(QString()));
    EXPECT_EQ(controller->venda.peek()->idNotaFiscal.peek(), std::optional<QString>(QStringLiteral("nf-2")));
    EXPECT_FALSE(controller->ultimaVendaStore.finalizadaComPendencia.peek());
}

// The steps are built from plain settings, so neither the fixture nor a database is needed.
TEST(PassosFinalizacaoTest, SavingAnAttendanceIsWordedAsASave)
{
    struct Caso {
        bool finalizar;
        QString label, loading, sucesso;
    };
    for (const Caso& c : {Caso{true, QStringLiteral("Finalizar negociação"), QStringLiteral("Finalizando negociação..."),
                               QStringLiteral("Negociação finalizada")},
                          Caso{false, QStringLiteral("Salvar negociação"), QStringLiteral("Salvando negociação..."),
                               QStringLiteral("Negociação salva")}}) {
        PdvPassosFinalizacao p;
        p.finalizarVenda = c.finalizar;
        // A save that does nothing is enough, because the steps are inspected and not run.
        p.salvar = []() -> QCoro::Task<void> { co_return; };
        const auto steps = montarPassosFinalizacao(p);
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_EQ(steps[0]->label, c.label);
        EXPECT_EQ(steps[0]->labelLoading.peek(), c.loading);
        EXPECT_EQ(steps[0]->labelSuccess, c.sucesso);
        EXPECT_TRUE(steps[0]->tentarNovamenteVisible);
    }
    // The full set comes in a fixed order: save, issue, print. The document model decides the
    // label, "Emitir NF-e" in place of "Emitir NFC-e".
    PdvPassosFinalizacao nfe;
    nfe.modelo = EnumModelo::NFe;
    nfe.emitirNota = true;
    nfe.imprimir = true;
    const auto steps = montarPassosFinalizacao(nfe);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[1]->label, QStringLiteral("Emitir NF-e"));
    // The controller and the dialogs can treat these two steps by their own type, so their class
    // is checked and not just their label.
    EXPECT_NE(dynamic_cast<StepNotaFiscal*>(steps[1].get()), nullptr);
    EXPECT_NE(dynamic_cast<StepImpressora*>(steps[2].get()), nullptr);
}

TEST_F(FinalizarVendaTest, ACardChargedBeforeAFailedSaveIsNotChargedAgain)
{
    cobranca = std::make_shared<CobrancaFake>();
    religar();
    adicionar(cafe, 2);
    // The sale of 6.00 is split into 4.00 by card and 2.00 in cash. The card needs the charging
    // app and the cash does not.
    pagar(EnumFormaPagamento::cartaoDebito, 4);
    pagar(EnumFormaPagamento::dinheiro, 2);
    vendas->falhas = 1;
    EXPECT_EQ(finalizar(), false);
    EXPECT_EQ(cobranca->cobrancas, 1);
    // Two steppers appeared, one for charging and one for saving. "1/2" counts the card among the
    // two payments of the sale, although the cash has no charging step.
    ASSERT_EQ(fin.passos.size(), 2u);
    EXPECT_EQ(fin.passos[0], QStringList{QStringLiteral("Pagamento 1/2 de %1").arg(DoubleExtension::money(4))});
    ASSERT_EQ(finalizar(), true) << (fin.chamadas.join(QStringLiteral(" | ")) + QStringLiteral(" // ") + fin.erros.join(QStringLiteral(" | "))).toStdString();
    // The second finish recognises the card as charged and goes straight to the saving step, so
    // the customer does not pay twice.
    EXPECT_EQ(cobranca->cobrancas, 1);
    EXPECT_EQ(fin.passos.back(), QStringList{QStringLiteral("Finalizar negociação")});

    // Without a linked app no charging step appears.
    cobranca->vinculados = false;
    controller->limparOperacao();
    adicionar(cafe);
    pagar(EnumFormaPagamento::pix, 3);
    fin.passos.clear();
    ASSERT_EQ(finalizar(), true);
    // Just the stepper that saves the sale: the pix is accepted as an ordinary payment.
    EXPECT_EQ(fin.passos.size(), 1u);
}

TEST_F(FinalizarVendaTest, SavingAnAttendanceNeverFinishesNorAsksForTheNoteAndLeavesForTheTables)
{
    habilitarNfce();
    // Both NFC-e and the document question are switched on, so their absence from the calls below
    // is due to the save and not to the settings.
    controller->solicitarCpf = true;
    controller->venda.peek()->setTipoVenda(EnumTipoVenda::atendimento);
    adicionar(cafe);
    ASSERT_EQ(rodar(controller->salvarAtendimento()), QString());
    EXPECT_EQ(fin.chamadas, (QStringList{QStringLiteral("Aguarde..."), QStringLiteral("stepper"), QStringLiteral("atendimentos")}));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT data_hora_finalizada IS NULL FROM venda")).toInt(), 1);
    // An attendance that was saved but not finished does not become the last sale.
    EXPECT_FALSE(controller->ultimaVendaStore.venda.peek());

    // A counter sale has nothing to save; an attendant may save an attendance.
    fin.chamadas.clear();
    controller->venda.peek()->setTipoVenda(EnumTipoVenda::negociacao);
    adicionar(cafe);
    ASSERT_EQ(rodar(controller->salvarAtendimento()), QString());
    // The action ends without an error and without touching the UI, so the empty result of rodar()
    // alone would not show that nothing was saved.
    EXPECT_TRUE(fin.chamadas.isEmpty());
}

// ---- CPF/CNPJ on the note ----

TEST_F(CpfCnpjNotaTest, TheDocumentTypedGoesOnTheNoteAndTheCompanysOwnIsRefused)
{
    empresa->empresa->cpfCnpj = QStringLiteral("11.222.333/0001-81");
    ASSERT_EQ(rodar(controller->load(EnumTipoVenda::negociacao, std::nullopt, nullptr, nullptr)), QString());
    db().execute(QStringLiteral("INSERT INTO cliente (id_cliente, nome, cpf) VALUES ('cli-1', 'Bruna', '529.982.247-25')"));
    const VendaStorePtr v = controller->venda.peek();
    const QString recusa = QStringLiteral("Destinatário da nota fiscal não pode ser o mesmo do emitente.\nPor favor selecione outro cliente");
    // The same document with and without punctuation, so the comparison with the issuer has to be
    // made on the digits.
    for (const QString& doc : {QStringLiteral("11222333000181"), QStringLiteral("11.222.333/0001-81")})
        EXPECT_EQ(rodar(controller->adicionarCpfCnpjNota(doc)), recusa);
    EXPECT_FALSE(v->cpfCnpjNotaFiscal.peek().has_value());

    ASSERT_EQ(rodar(controller->adicionarCpfCnpjNota(QStringLiteral("111.444.777-35"))), QString());
    // A valid document that belongs to no registered customer goes on the note as typed, and the
    // sale keeps having no customer.
    EXPECT_EQ(v->cpfCnpjNotaFiscal.peek(), std::optional<QString>(QStringLiteral("111.444.777-35")));
    EXPECT_EQ(v->cliente(), nullptr);

    // A registered customer's document over the earlier one: that customer, and its document on
    // the note.
    ASSERT_EQ(rodar(controller->adicionarCpfCnpjNota(QStringLiteral("529.982.247-25"))), QString());
    ASSERT_NE(v->cliente(), nullptr);
    EXPECT_EQ(v->cliente()->id, std::optional<QString>(QStringLiteral("cli-1")));
    EXPECT_EQ(v->cpfCnpjNotaFiscal.peek(), std::optional<QString>(QStringLiteral("529.982.247-25")));
    // Reduced to digits before comparing, so the check does not depend on whether the DTO keeps
    // the punctuation.
    EXPECT_EQ(StringExtension::extractNumbers(v->toDto().cpfCnpjNotaFiscal.value_or(QString())), QStringLiteral("52998224725"));

    // Blank text is accepted as a request to clear the document, not refused as an invalid one.
    ASSERT_EQ(rodar(controller->adicionarCpfCnpjNota(QStringLiteral("  "))), QString());
    EXPECT_FALSE(v->cpfCnpjNotaFiscal.peek().has_value());
}

TEST_F(CpfCnpjNotaTest, TheValueLimitAsksForADocumentAboveIt)
{
    adicionar(cafe);
    struct Caso {
        bool ligado;
        double total;
        bool recusa;
    };
    // The limit is exclusive: 500.01 is refused and 500.00 passes. With the switch off, even 9000
    // passes.
    for (const Caso& c : {Caso{true, 500.01, true}, Caso{true, 500.00, false}, Caso{false, 9000, false}}) {
        controller->definirLimiteCpf = c.ligado;
        controller->valorLimiteCpf = 500;
        // The sale has a single coffee, so its unit price is also the total.
        controller->venda.peek()->listaItens()[0]->setValorUnitario(c.total);
        // falha() gives the text of the exception, or an empty string when nothing was thrown.
        const QString erro = falha([&] { controller->verificarValorLimiteCpf(); });
        EXPECT_EQ(erro, c.recusa ? QStringLiteral("O CPF/CNPJ é obrigatório para vendas acima de %1.").arg(DoubleExtension::money(500)) : QString())
            << c.total;
    }
}

TEST_F(CpfCnpjNotaTest, ACustomerWithoutDocumentsIsAskedBeforeTheNote)
{
    db().execute(QStringLiteral("INSERT INTO cliente (id_cliente, data_hora_criado, nome) VALUES ('cli-2', '2026-01-01 10:00:00.000', 'Caio')"));
    const VendaStorePtr v = controller->venda.peek();
    auto digitado = std::make_shared<VendaClienteStore>(std::nullopt, QStringLiteral("Dora"));

    struct Caso {
        const char* nome;
        bool cadastrado;
        std::optional<DocumentoClienteResponse> resposta;
        bool resultado;
        std::optional<QString> cpf;
    };
    // The answers differ in kind: no answer means that the dialog was closed and stops the finish,
    // an empty document goes on without one, and a filled one is put on the sale's customer.
    const std::vector<Caso> casos = {
        {"closed", false, std::nullopt, false, std::nullopt},
        {"issue without customer", false, DocumentoClienteResponse{QString(), false}, true, std::nullopt},
        {"typed customer", false, DocumentoClienteResponse{QStringLiteral("111.444.777-35"), false}, true, QStringLiteral("111.444.777-35")},
        {"registered customer", true, DocumentoClienteResponse{QStringLiteral("529.982.247-25"), false}, true, QStringLiteral("529.982.247-25")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.cadastrado) {
            ClienteDto dto = *clientes->getById(QStringLiteral("cli-2"));
            v->setCliente(std::make_shared<VendaClienteStore>(std::nullopt, QStringLiteral("Caio")));
            // The id is what ties the sale's customer to the registered row. It is set after the
            // store is built, and makes the document go to the database as well.
            v->cliente()->id = dto.base.id;
        } else {
            v->setCliente(std::make_shared<VendaClienteStore>(std::nullopt, QStringLiteral("Dora")));
        }
        fin.documentoCliente = c.resposta;
        // Started as a task because its boolean result is needed as well as a possible error. The
        // error is checked before the value is read.
        auto out = startTask(controller->informarCnpjCpfNotaAntesDeFinalizar());
        ASSERT_TRUE(waitUntil([&] { return out->done; }, 5000));
        ASSERT_FALSE(out->error) << falha([&] { std::rethrow_exception(out->error); }).toStdString();
        EXPECT_EQ(out->value, c.resultado);
        EXPECT_EQ(v->cliente()->cpf.peek(), c.cpf);
    }
    // Only the registered one has it stored.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT cpf FROM cliente WHERE id_cliente = 'cli-2'")).toString(), QStringLiteral("529.982.247-25"));
    // The typed customer received a document too but was not registered by it, so Caio is still
    // the only row.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM cliente")).toInt(), 1);
    (void)digitado;
}

// ---- customer, attendant and delivery ----

TEST_F(ClienteAtendenteTest, TheAttendantIsStampedOnNewItemsOnly)
{
    logado = operador(QStringLiteral("op-caixa"), QStringLiteral("Carla"), EnumFuncaoOperador::caixa);
    controller->venda.peek()->setTipoVenda(EnumTipoVenda::atendimento);
    adicionar(cafe);
    adicionar(suco1);
    // A saved item without an operator keeps having none.
    BaseStoreFields salvo = itens()[0]->base.peek();
    salvo.dataHoraCriado = agora;
    itens()[0]->base = salvo;

    // The scripted UI has no attendant to offer yet. The refusal comes before any item is stamped,
    // so the new juice stays without one.
    EXPECT_EQ(rodar(controller->adicionarOperadorNosItens()), QStringLiteral("Para continuar selecione um atendente."));
    EXPECT_EQ(itens()[1]->operador.peek(), nullptr);

    fin.atendente = operador(QStringLiteral("op-atend"), QStringLiteral("Ari"), EnumFuncaoOperador::atendente, 5);
    ASSERT_EQ(rodar(controller->adicionarOperadorNosItens()), QString());
    EXPECT_EQ(itens()[0]->operador.peek(), nullptr);
    ASSERT_NE(itens()[1]->operador.peek(), nullptr);
    EXPECT_EQ(itens()[1]->operador.peek()->nome.peek(), QStringLiteral("Ari"));
    // The commission of 5 comes with the chosen operator and is copied to the item in the same
    // step.
    EXPECT_DOUBLE_EQ(itens()[1]->comissaoPercentual.peek(), 5.0);

    // An attendant stamps itself without being asked; nobody logged stamps nothing.
    fin.chamadas.clear();
    logado = operador(QStringLiteral("op-atend"), QStringLiteral("Ari"), EnumFuncaoOperador::atendente, 5);
    adicionar(suco2);
    ASSERT_EQ(rodar(controller->adicionarOperadorNosItens()), QString());
    EXPECT_TRUE(fin.chamadas.isEmpty());
    // The attendant goes on the new item, at index 2, without a dialog.
    EXPECT_EQ(itens()[2]->operador.peek()->nome.peek(), QStringLiteral("Ari"));
    logado.reset();
    adicionar(paoDeQueijo);
    ASSERT_EQ(rodar(controller->adicionarOperadorNosItens()), QString());
    EXPECT_EQ(itens()[3]->operador.peek(), nullptr);
}

TEST_F(ClienteAtendenteTest, ChoosingAndClearingTheCustomer)
{
    db().execute(QStringLiteral("INSERT INTO cliente (id_cliente, nome, cpf) VALUES ('cli-3', 'Edu', '529.982.247-25')"));
    const VendaStorePtr v = controller->venda.peek();
    // A document typed for the note before the customer is chosen. Choosing the customer drops it,
    // so the note does not carry another person's document.
    v->setCpfCnpjNotaFiscal(QStringLiteral("111.444.777-35"));
    fin.clienteBuscado = clientes->getById(QStringLiteral("cli-3"));
    ASSERT_EQ(rodar(controller->selecionarCliente()), QString());
    ASSERT_NE(v->cliente(), nullptr);
    EXPECT_EQ(v->cliente()->nome.peek(), QStringLiteral("Edu"));
    EXPECT_FALSE(v->cpfCnpjNotaFiscal.peek().has_value());
    // The number of earlier purchases arrives after the action has returned, hence the wait. Zero
    // purchases is a value, while no value means that nothing was counted.
    ASSERT_TRUE(waitUntil([&] { return controller->qtdVendasCliente.peek().has_value(); }));
    EXPECT_EQ(*controller->qtdVendasCliente.peek(), 0);

    // Closing the search changes nothing.
    const auto antes = v->cliente();
    // No customer comes back from the search, which is read as closing it and not as a request to
    // clear the sale.
    fin.clienteBuscado.reset();
    ASSERT_EQ(rodar(controller->selecionarCliente()), QString());
    EXPECT_EQ(v->cliente(), antes);

    // The customer entry offers the search again, and "Limpar" in red.
    fin.chamadas.clear();
    // Menu entries count from zero, so 1 picks "Limpar", the second one. It removes the customer
    // and also the count of purchases.
    fin.escolhaMenu = 1;
    ASSERT_EQ(rodar(controller->clienteOptionMenu(QPoint(10, 10))), QString());
    EXPECT_EQ(fin.chamadas, QStringList{QStringLiteral("menu Buscar, Limpar (vermelho)")});
    EXPECT_EQ(v->cliente(), nullptr);
    EXPECT_FALSE(controller->qtdVendasCliente.peek().has_value());
    // Without a customer it goes straight to the search; with a closed register it refuses.
    fin.chamadas.clear();
    ASSERT_EQ(rodar(controller->clienteOptionMenu(QPoint(10, 10))), QString());
    EXPECT_EQ(fin.chamadas, QStringList{QStringLiteral("buscar cliente")});
    db().execute(QStringLiteral("DELETE FROM fechamento_caixa"));
    fin.chamadas.clear();
    // The refusal for a closed register is shown through the UI here and not thrown, so rodar()
    // returns an empty text.
    ASSERT_EQ(rodar(controller->clienteOptionMenu(QPoint(10, 10))), QString());
    EXPECT_EQ(fin.chamadas, QStringList{QStringLiteral("erro: Não é possível realizar esta operação com o caixa fechado.")});
}

TEST_F(ClienteAtendenteTest, DeliveryFeeAndStatusMenuFollowTheKindOfDelivery)
{
    EXPECT_EQ(rodar(controller->selecionarTaxaDelivery()),
              QStringLiteral("\"Taxa de entrega\" está disponível apenas para delivery."));
    ASSERT_EQ(rodar(controller->load(EnumTipoVenda::delivery, std::nullopt, nullptr, nullptr)), QString());
    // Rebuilds the labels on each call, because the options depend on the kind of delivery set at
    // that moment.
    auto rotulos = [this] {
        QStringList l;
        for (const auto& [texto, status] : controller->opcoesStatusDelivery()) l << texto;
        return l;
    };
    const auto& d = controller->venda.peek()->delivery();
    // An order picked up at the counter has no "Saiu para entrega", so its list is one entry
    // shorter than that of a delivery.
    d->setTipoEntrega(EnumDeliveryTipoEntrega::retiradaNoLocal);
    EXPECT_EQ(rotulos(), (QStringList{QStringLiteral("Aberto"), QStringLiteral("Em preparo"), QStringLiteral("Pronto para retirar")}));
    d->setTipoEntrega(EnumDeliveryTipoEntrega::entregaNoEndereco);
    EXPECT_EQ(rotulos(), (QStringList{QStringLiteral("Aberto"), QStringLiteral("Em preparo"), QStringLiteral("Pronto para entregar"),
                                      QStringLiteral("Saiu para entrega")}));
    // Index 3 is "Saiu para entrega", which exists because the delivery now goes to an address.
    fin.escolhaMenu = 3;
    ASSERT_EQ(rodar(controller->statusDeliveryOptionMenu(QPoint(5, 5))), QString());
    EXPECT_EQ(d->status.peek(), EnumDeliveryPedidoStatus::saiuParaEntrega);
    fin.chamadas.clear();
    // In a delivery the action for choosing a customer opens the delivery panel and not the
    // ordinary search.
    ASSERT_EQ(rodar(controller->selecionarCliente()), QString());
    EXPECT_EQ(fin.chamadas, QStringList{QStringLiteral("cliente delivery endereco")});
}

}  // namespace

namespace {

// The drawer of a network printer, on a real socket.
TEST(PdvGavetaTest, OpensWithTheConfiguredCommandOnlyForTheCustomModelAndOnlyWithThePrinterOn)
{
    test_support::TcpSink sink;
    // Settings for a printer reached over the network at the local sink's port. The printer switch
    // and the drawer model vary, while the opening command is the same in each configuration, so a
    // different output comes from the model.
    auto config = [&](bool habilitada, EnumGavetaDinheiroImpressora modelo) {
        ImpressoraConfigDto r;
        r.impressoraHabilitada = habilitada;
        r.tipoComunicacaoImpressora = EnumPrinterType::network;
        r.ipComunicacao = QStringLiteral("127.0.0.1:%1").arg(sink.port());
        r.numeroColunas = 32;
        r.tamanhoBobinaImpressora = 58;
        r.configuracao = EnumPrinterMode::desabilitado;
        r.gavetaDinheiroHabilitado = true;
        r.gavetaModeloImpressora = modelo;
        r.gavetaComandoAbertura = QStringLiteral("27,112,0,25,250");
        return r;
    };
    std::optional<ImpressoraConfigDto> atual;
    // The drawer asks for the settings through this function, so changing atual between calls is
    // enough and no new drawer object is needed.
    PdvGavetaImpressora gaveta([&] { return atual; });
    gaveta.abrir();  // no settings: nothing
    atual = config(false, EnumGavetaDinheiroImpressora::personalizado);
    gaveta.abrir();  // printer off: nothing
    atual = config(true, EnumGavetaDinheiroImpressora::personalizado);
    gaveta.abrir();
    atual = config(true, EnumGavetaDinheiroImpressora::bematech);
    gaveta.abrir();
    // Four calls were made and two of them should connect. Waiting for the connections to close
    // makes sure that their bytes have fully arrived before they are compared.
    ASSERT_TRUE(waitUntil([&] { return sink.connections().size() >= 2; }, 5000));
    ASSERT_TRUE(sink.waitForCloses(2));
    const auto recebido = sink.connections();
    ASSERT_EQ(recebido.size(), 2u);
    // The configured decimal numbers are sent as single bytes: 27, 112, 0, 25 and 250 become 1b,
    // 70, 00, 19 and fa. The length is given because the zero in the middle would otherwise end
    // the string.
    EXPECT_EQ(QByteArray::fromStdString(recebido[0]), QByteArray("\x1b\x70\x00\x19\xfa", 5));
    // The bematech model sends its own command and ignores the configured one.
    EXPECT_EQ(QByteArray::fromStdString(recebido[1]), QByteArray("\x1b\x76\x8c", 3));

    // A failing read of the settings never reaches the operator.
    PdvGavetaImpressora quebrada([]() -> std::optional<ImpressoraConfigDto> { throw AppException(QStringLiteral("disco")); });
    EXPECT_NO_THROW(quebrada.abrir());
}

}  // namespace

namespace {

class ClienteDeliveryTest : public FinalizarFixture {
protected:
    // What the form controller starts from. Without an argument it is a new order with no customer
    // on the sale.
    PdvClienteDeliveryController::Entrada entrada(std::shared_ptr<VendaClienteStore> cliente = nullptr)
    {
        PdvClienteDeliveryController::Entrada e;
        e.clientes = clientes;
        e.vendaCliente = std::move(cliente);
        return e;
    }
    // An address with street and number alone. It has no id and no city, so it stands for one
    // typed on the sale.
    std::shared_ptr<EnderecoStore> endereco(const QString& rua)
    {
        auto e = std::make_shared<EnderecoStore>();
        EnderecoDto d;
        d.logradouro = rua;
        d.numero = QStringLiteral("10");
        e->fromDto(d);
        return e;
    }
};

TEST_F(ClienteDeliveryTest, FieldChecks)
{
    using C = PdvClienteDeliveryController;
    struct Caso {
        QString fone;
        bool obrigatorio;
        std::optional<QString> erro;
    };
    // What counts is the number of digits, 10 or 11: "(48) 9999" has six and "489999999" has nine,
    // so both are refused. An empty number passes when the field is optional, but a wrong one is
    // refused even then.
    for (const Caso& c : {Caso{QString(), true, QStringLiteral("Campo obrigatório")}, Caso{QString(), false, std::nullopt},
                          Caso{QStringLiteral("(48) 9999"), false, QStringLiteral("Telefone inválido")},
                          Caso{QStringLiteral("489999999"), true, QStringLiteral("Telefone inválido")},
                          Caso{QStringLiteral("(48) 99999999"), true, std::nullopt}, Caso{QStringLiteral("48999999999"), true, std::nullopt}})
        EXPECT_EQ(C::validarTelefone(c.fone, c.obrigatorio), c.erro) << c.fone.toStdString();
    EXPECT_EQ(C::validarNome(QStringLiteral("  ")), std::optional<QString>(QStringLiteral("Campo obrigatório")));

    auto e = entrada();
    // Requiring the document changes the answer for an empty field only. One that is filled in has
    // its check digits verified, so ending in 36 instead of 35 is refused.
    e.camposRequeridos = {CampoRequerido::cpfCnpj};
    C exigente(e);
    EXPECT_EQ(exigente.validarCpfCnpj(QString()), std::optional<QString>(QStringLiteral("Campo obrigatório")));
    EXPECT_EQ(exigente.validarCpfCnpj(QStringLiteral("111.444.777-36")), std::optional<QString>(QStringLiteral("CPF/CNPJ inválido")));
    EXPECT_EQ(exigente.validarCpfCnpj(QStringLiteral("111.444.777-35")), std::nullopt);
    C livre(entrada());
    EXPECT_EQ(livre.validarCpfCnpj(QString()), std::nullopt);
}

TEST_F(ClienteDeliveryTest, TheSwitchDecidesWhetherTheCustomerIsRegistered)
{
    // A new order: switch on; the typed customer is inserted and handed back with its ids.
    PdvClienteDeliveryController novo(entrada());
    EXPECT_TRUE(novo.salvarCliente);
    // The values are the texts of the form in order, starting with name and telephone. With the
    // switch on, the customer is stored in this call and the result carries the new id.
    auto r = novo.selecionar({QStringLiteral("Gil"), QStringLiteral("(48) 99988-7766"), QString(), QString()});
    ASSERT_TRUE(r->id.has_value());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT nome FROM cliente WHERE id_cliente = ?"), {*r->id}).toString(), QStringLiteral("Gil"));
    // Found again by telephone.
    ASSERT_EQ(novo.sugestoes(QStringLiteral("99988")).size(), 1u);

    // A customer typed on the sale: switch off, nothing stored, the typed data and the address kept.
    auto digitado = std::make_shared<VendaClienteStore>(std::nullopt, QStringLiteral("Hana"));
    // No id comes with the address, so it belongs to the sale and not to a registered customer.
    digitado->setEndereco(endereco(QStringLiteral("Rua A")), std::nullopt);
    PdvClienteDeliveryController semCadastro(entrada(digitado));
    // abrir() reads the sale's customer into the form. This customer has no id, and the switch
    // turns off.
    semCadastro.abrir();
    EXPECT_FALSE(semCadastro.salvarCliente);
    auto s = semCadastro.selecionar({QStringLiteral("Hana"), QString(), QString(), QString()});
    EXPECT_FALSE(s->id.has_value());
    EXPECT_FALSE(s->idEnderecoSelecionado.peek().has_value());
    ASSERT_TRUE(s->endereco.peek());
    EXPECT_EQ(s->endereco.peek()->logradouro.peek(), std::optional<QString>(QStringLiteral("Rua A")));
    // The one row is Gil from the first part of the test, so Hana was not stored.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM cliente")).toInt(), 1);
}

TEST_F(ClienteDeliveryTest, TheSalesOwnAddressJoinsTheRegisteredOnesSelected)
{
    db().execute(QStringLiteral("INSERT INTO cliente (id_cliente, data_hora_criado, nome, fone) VALUES ('cli-9', '2026-01-01 10:00:00.000', "
                                "'Iara', '48999990000')"));
    db().execute(QStringLiteral("INSERT INTO cidade (id_cidade, codigo_cidade, descricao, sigla_estado) VALUES ('cid-1', 4205407, "
                                "'Florianópolis', 'SC')"));
    db().execute(QStringLiteral("INSERT INTO cliente_endereco (id_cliente_endereco, data_hora_criado, id_cliente, nome, principal, logradouro, "
                                "numero, id_cidade) VALUES ('end-1', '2026-01-01 10:00:00.000', 'cli-9', 'Casa principal', 1, 'Rua B', '1', 'cid-1')"));
    auto venda = std::make_shared<VendaClienteStore>(std::nullopt, QStringLiteral("Iara"));
    // The id makes this a registered customer, so the switch stays on after opening.
    venda->id = QStringLiteral("cli-9");
    // Rua C is on the sale but not among the registered addresses, which hold Rua B alone.
    venda->setEndereco(endereco(QStringLiteral("Rua C")), std::nullopt);
    PdvClienteDeliveryController c(entrada(venda));
    c.abrir();
    EXPECT_TRUE(c.salvarCliente);
    const auto enderecos = c.cliente().enderecos();
    // The registered address comes first and the sale's own is added after it. It takes a numbered
    // name to tell it from the existing one, and it is the one selected, so opening the form does
    // not change where the order goes.
    ASSERT_EQ(enderecos.size(), 2u);
    EXPECT_EQ(enderecos[1]->nome.peek(), QStringLiteral("Principal (2)"));
    EXPECT_TRUE(enderecos[1]->selecionado());
    // The customer on the sale was built without a telephone, so the number in the form comes from
    // the registered row.
    EXPECT_EQ(c.campos().fone, QStringLiteral("48999990000"));
}

}  // namespace
