/*
 * Runs the payment-order controller against a scripted HTTP server and checks what reaches the
 * sale. The fixture puts one pending order, number 77, on a sale of 50 and points
 * ORDEM_PAGAMENTO_URL at the server. A test then scripts an answer, runs load or removerOrdem to
 * its end, and compares the controller's status and error, the order's state and the sale's
 * payments. The sale, order and controller last for a whole test, so what one load imports is
 * still there for the next, and later expectations build on earlier steps.
 */
#include "api_test.h"
#include "component_test.h"
#include "modules/pdv/pagamento/ordem_pagamento_load_controller.h"
#include "modules/pdv/submodules/venda/stores/venda_forma_pagamento_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/pdv/submodules/venda/submodules/transacao/stores/venda_forma_pagamento_transacao_store.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/services/venda_ordem_pagamento_service.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/stores/venda_ordem_pagamento_store.h"
#include "venda_test_support.h"

using test_support::ScriptedAnswer;

namespace ordem_test {

// The service's whole answer for order 77, its payments and finishing time as given.
std::string ordem77(const std::string& finalizada, const std::string& pagamentos)
{
    // Both arguments are pasted in as raw JSON, so the caller supplies quotes and brackets: a time
    // comes as "..." with its quotes, an empty time as two quotes, and the payments as a whole
    // array.
    return R"({"data":{"id":77,"idPOS":12,"dataHoraCriada":"2026-03-06T17:00:00","dataHoraFinalizada":)" + finalizada +
           R"(,"titulo":"Mesa 5","subtitulo":"","nomeCliente":null,"cpfCnpjCliente":null,"enderecoCliente":null,)"
           R"("telefoneCliente":null,"observacoes":"","itens":[],"desconto":0,"acrescimo":0,"total":50,"pagamentos":)" +
           pagamentos + R"(,"taxas":[],"pos":{"id":12,"serial":"SER-1"}}})";
}

// The extra fragment sits between two other fields, so it must end with its own comma. An empty
// string drops the instalment type from the object and still leaves valid JSON.
std::string transacao(const std::string& extra = R"("tipoParcelamento":1,)")
{
    return R"({"id":3,"idPagamento":1,"idTransacaoPOS":"T-9","codigoAutorizacao":"A-1","codigoTransacao":"C-1","valor":30.5,"nsu":"N-1",)" +
           extra + R"("parcelas":3,"cnpjInstituicaoFinanceira":"123","nomeAdquirente":"Stone","bandeiraCartao":2,"serialDispositivo":"D-1"})";
}

// The amounts 30.5, 10 and 9.5 make up the total of 50. The Pix has a cancellation time, while the
// other two carry an empty string and a null, both of which must count as not cancelled. The
// payment times run backwards, so a list sorted by time would differ from the order of the answer.
const std::string kPaga = ordem77(R"("2026-03-06T18:00:00")", R"([
  {"formaPagamento":"Cartão de crédito","valor":30.5,"dataHoraPagamento":"2026-03-06T17:59:00","dataHoraCancelamento":"",
   "transacao":)" + transacao() + R"(},
  {"formaPagamento":"Pix","valor":10,"dataHoraPagamento":"2026-03-06T17:58:00","dataHoraCancelamento":"2026-03-06T17:58:30"},
  {"formaPagamento":"Dinheiro","valor":9.5,"dataHoraPagamento":"2026-03-06T17:57:00","dataHoraCancelamento":null,
   "transacao":{"idTransacaoPOS":"","codigoAutorizacao":"","valor":9.5,"nsu":"","parcelas":0,"cnpjInstituicaoFinanceira":"",
                "nomeAdquirente":"Desconhecida","bandeiraCartao":50}}])");

// An empty finishing time, not a missing field, is what the pending order carries here.
const std::string kPendente = ordem77(R"("")", "[]");

// The first payment is well formed and the second differs just in the case of its name. This shows
// that form names are matched exactly, and that one bad entry also holds back the good one before
// it.
const std::string kDesconhecida = ordem77(R"("2026-03-06T18:00:00")", R"([
  {"formaPagamento":"Pix","valor":20,"dataHoraPagamento":"2026-03-06T17:58:00"},
  {"formaPagamento":"PIX","valor":30,"dataHoraPagamento":"2026-03-06T17:59:00"}])");

class OrdemPagamentoTest : public api_test::ApiTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, before the environment and the stores below. The
        // "/api" suffix on the address is why the scripted paths start with /api/ordemPagamento.
        api_test::ApiTest::SetUp();
        setEnv("ORDEM_PAGAMENTO_URL", server.baseUrl() + "/api");
        OrdemPagamentoApi::setToken(QStringLiteral("T"));
        venda = std::make_shared<VendaStore>(false, 0);
        venda_test::item(*venda, "x", 50);
        // The id 77 has to agree with the scripted path and with the id in the JSON. The order
        // starts as pending, the state from which the tests expect an import.
        ordem = std::make_shared<VendaOrdemPagamentoStore>(BaseStoreFields(), 77, venda->base.peek().id,
                                                           EnumStatusOrdemPagamento::pendente, QStringLiteral("POS"));
        venda->ordensPagamento()->add(ordem);
        OrdemPagamentoServicos::Ganchos g;
        // Knows one serial, the one in the answer's "pos" object; any other serial gets no name.
        g.nomeAplicativoPorSerial = [](const QString& s) -> std::optional<QString> {
            if (s == QStringLiteral("SER-1")) return QStringLiteral("Caixa móvel");
            return std::nullopt;
        };
        g.idDispositivo = [] { return QStringLiteral("dispositivo-1"); };
        g.salvarVenda = [this](std::shared_ptr<VendaStore>) { ++salvas; };
        // The status is copied at the moment of the call, so the list shows what the order looked
        // like when the hook ran, whatever happens to it afterwards.
        g.atualizarVendaOrdemPagamento = [this](std::shared_ptr<VendaStore>, std::shared_ptr<VendaOrdemPagamentoStore> o) {
            atualizadas.push_back(o->status.peek());
        };
        controller = std::make_shared<OrdemPagamentoLoadController>(
            std::make_shared<OrdemPagamentoServicos>(std::make_shared<VendaOrdemPagamentoService>(nullptr), g));
        controller->espera = std::chrono::milliseconds(0);
    }
    // Starts the coroutine and waits until it is done, for 10000 ms at most. The assertion leaves
    // just this helper: after a timeout the test is marked failed, but the lines after the call
    // still run.
    void rodar(QCoro::Task<void> t)
    {
        auto out = startTask(std::move(t));
        ASSERT_TRUE(waitUntil([&] { return out->done; }, 10000));
    }
    // A sale without a payment record counts as zero, so the number can be read before anything
    // was imported.
    size_t qtdPagamentos() const { return venda->pagamento() ? venda->pagamento()->formasPagamentos().size() : 0; }

    venda_test::TimersManuais timers;
    test_support::FakeHttpServer server;
    std::shared_ptr<VendaStore> venda;
    std::shared_ptr<VendaOrdemPagamentoStore> ordem;
    std::shared_ptr<OrdemPagamentoLoadController> controller;
    int salvas = 0;
    std::vector<EnumStatusOrdemPagamento> atualizadas;
};

}  // namespace ordem_test

using namespace ordem_test;

// Of the three payments in the answer the cancelled Pix is dropped, and the card and the cash stay
// in the order they were sent, although the card was paid last.
TEST_F(OrdemPagamentoTest, APaidOrderBringsItsLivePaymentsInTheServicesOrder)
{
    server.answer("GET", "/api/ordemPagamento/77", ScriptedAnswer(200, kPaga));
    rodar(controller->load(venda));
    EXPECT_EQ(controller->status(), QStringLiteral("Finalizada"));
    EXPECT_TRUE(controller->importada());
    EXPECT_FALSE(controller->hasError());
    EXPECT_TRUE(ordem->importada());
    // Fatal on purpose of the lines below, which index the list at 0 and 1.
    ASSERT_EQ(qtdPagamentos(), 2u);
    const auto& lista = venda->pagamento()->formasPagamentos();
    const auto& cartao = lista[0];
    EXPECT_EQ(cartao->formaPagamento(), EnumFormaPagamento::cartaoCredito);
    EXPECT_EQ(cartao->valor(), 30.5);
    // An imported payment counts as changed, like one entered by hand, which matters because the
    // load itself does not save the sale.
    EXPECT_TRUE(cartao->modificado());
    EXPECT_EQ(cartao->bandeiraCartao(), EnumBandeiraCartao::mastercard);
    EXPECT_EQ(cartao->nomeInstituicaoFinanceira(), QStringLiteral("Stone"));
    EXPECT_EQ(cartao->cnpjInstituicaoFinanceira(), QStringLiteral("123"));
    // The serial comes from the order's "pos" object, not from the transaction's
    // serialDispositivo, which is "D-1" in the same answer. The name is then looked up from that
    // serial through the hook.
    EXPECT_EQ(cartao->serialOrdemPagamentoAplicativo(), QStringLiteral("SER-1"));
    EXPECT_EQ(cartao->nomeOrdemPagamentoAplicativo(), QStringLiteral("Caixa móvel"));
    EXPECT_EQ(cartao->idDispositivo, QStringLiteral("dispositivo-1"));
    ASSERT_NE(cartao->transacao(), nullptr);
    EXPECT_EQ(cartao->transacao()->idTransacao, QStringLiteral("T-9"));
    EXPECT_EQ(cartao->transacao()->parcela, 3);
    EXPECT_EQ(cartao->transacao()->modeloPos, posquin::EnumModeloPOS::stone);
    // The transaction must point at the id of the payment that holds it, or the two records would
    // not belong together.
    EXPECT_EQ(cartao->transacao()->idVendaFormaPagamento, cartao->base->id.value());
    // An unknown acquirer is not integrated; an unknown brand code gives no brand.
    const auto& dinheiro = lista[1];
    EXPECT_EQ(dinheiro->formaPagamento(), EnumFormaPagamento::dinheiro);
    EXPECT_EQ(dinheiro->transacao()->modeloPos, posquin::EnumModeloPOS::naoIntegrado);
    EXPECT_FALSE(dinheiro->bandeiraCartao().has_value());
    // Nothing saved here: the payments go with the sale's next save.
    EXPECT_EQ(salvas, 0);
}

// Walks one order through three servers without resetting it. This works because neither the
// unpaid answer nor the refused ones take the order out of pending, and because the service
// address is read again after setEnv changes it.
TEST_F(OrdemPagamentoTest, PendingUnknownFormAndFailingAnswers)
{
    // Still unpaid on the service.
    server.answer("GET", "/api/ordemPagamento/77", ScriptedAnswer(200, kPendente));
    rodar(controller->load(venda));
    EXPECT_EQ(controller->status(), QStringLiteral("Pendente"));
    EXPECT_EQ(qtdPagamentos(), 0u);

    // An unknown form: nothing of the order reaches the sale, and it stays pending for a retry.
    test_support::FakeHttpServer outro;
    setEnv("ORDEM_PAGAMENTO_URL", outro.baseUrl() + "/api");
    outro.answer("GET", "/api/ordemPagamento/77", ScriptedAnswer(200, kDesconhecida));
    rodar(controller->load(venda));
    EXPECT_EQ(controller->erro(), QStringLiteral("Forma de pagamento \"PIX\" não identificada."));
    EXPECT_EQ(qtdPagamentos(), 0u);
    EXPECT_TRUE(ordem->pendente());
    // The status text stays on the loading wording after a refusal instead of going back to
    // "Pendente", so a failure has to be read from erro or hasError.
    EXPECT_EQ(controller->status(), QStringLiteral("Carregando..."));

    // A failing service: the error in the element, the order as it was; a retry that succeeds clears it.
    test_support::FakeHttpServer falho;
    setEnv("ORDEM_PAGAMENTO_URL", falho.baseUrl() + "/api");
    // Two answers for the same path are handed out in the order they were scripted: the first load
    // gets the 500, the second gets the paid order.
    falho.answer("GET", "/api/ordemPagamento/77", ScriptedAnswer(500, R"({"message":"falhou"})"));
    falho.answer("GET", "/api/ordemPagamento/77", ScriptedAnswer(200, kPaga));
    rodar(controller->load(venda));
    EXPECT_TRUE(controller->hasError());
    EXPECT_TRUE(ordem->pendente());
    rodar(controller->load(venda));
    EXPECT_FALSE(controller->hasError());
    EXPECT_EQ(controller->status(), QStringLiteral("Finalizada"));
    EXPECT_EQ(qtdPagamentos(), 2u);
}

// Removal goes to the service as a DELETE, then marks the order cancelled and saves the sale once.
TEST_F(OrdemPagamentoTest, DeletingCancelsOnTheServiceAndSavesACounterSale)
{
    server.answer("DELETE", "/api/ordemPagamento/77", ScriptedAnswer(200, R"({"data":{}})"));
    rodar(controller->removerOrdem(venda));
    EXPECT_EQ(server.lastRequest().method, "DELETE");
    EXPECT_TRUE(ordem->cancelada());
    EXPECT_EQ(controller->status(), QStringLiteral("Excluida"));
    EXPECT_EQ(salvas, 1);
    // The single entry is already "cancelada", so the status changes before the update hook is
    // called. Swapping those steps would hand the hook a pending order.
    EXPECT_EQ(atualizadas, std::vector<EnumStatusOrdemPagamento>{EnumStatusOrdemPagamento::cancelada});
}

// The instalment type comes by value (1 is "À vista"); missing or unknown, none.
TEST_F(OrdemPagamentoTest, TheInstalmentTypeIsReadByValue)
{
    struct Caso {
        std::string extra;
        std::optional<posquin::EnumTipoParcelamentoPos> esperado;
    };
    using T = posquin::EnumTipoParcelamentoPos;
    // Values 1 to 3 map to a type. The last three cases cover a missing field and the numbers 0
    // and 9, which must load without an error and leave the type empty.
    const Caso casos[] = {{R"("tipoParcelamento":1,)", T::aVista},
                          {R"("tipoParcelamento":2,)", T::parceladoLojista},
                          {R"("tipoParcelamento":3,)", T::parceladoEmissor},
                          {"", std::nullopt},
                          {R"("tipoParcelamento":0,)", std::nullopt},
                          {R"("tipoParcelamento":9,)", std::nullopt}};
    for (const Caso& c : casos) {
        test_support::FakeHttpServer servidor;
        setEnv("ORDEM_PAGAMENTO_URL", servidor.baseUrl() + "/api");
        servidor.answer("GET", "/api/ordemPagamento/77",
                        ScriptedAnswer(200, ordem77(R"("2026-03-06T18:00:00")",
                                                    R"([{"formaPagamento":"Cartão de crédito","valor":30.5,"dataHoraPagamento":"2026-03-06T17:59:00","transacao":)" +
                                                        transacao(c.extra) + "}]")));
        // The round before left the order imported, so it is put back to pending to be loaded
        // again.
        ordem->status = EnumStatusOrdemPagamento::pendente;
        // The sale is not renewed between rounds and its payments pile up. The check is therefore
        // one more than before, and the new payment is the last in the list.
        const size_t antes = qtdPagamentos();
        rodar(controller->load(venda));
        ASSERT_FALSE(controller->hasError()) << c.extra << controller->erro().toStdString();
        ASSERT_EQ(qtdPagamentos(), antes + 1) << c.extra;
        EXPECT_EQ(venda->pagamento()->formasPagamentos().back()->transacao()->tipoParcelamento, c.esperado) << c.extra;
    }
}

// A payment without its amount, or with a cancellation time that is not a time, is not read as
// 0 or as live: the answer is refused, nothing is imported and the order stays pending.
TEST_F(OrdemPagamentoTest, AnUnreadablePaymentImportsNothing)
{
    // The second member is the JSON field that the error message must name.
    struct Caso {
        std::string pagamento;
        QString campo;
    };
    // Covers an amount that is missing or sent as text, a cancellation time that cannot be parsed,
    // a missing payment time, and a transaction without its id.
    const Caso casos[] = {
        {R"({"formaPagamento":"Dinheiro","dataHoraPagamento":"2026-03-06T17:59:00"})", QStringLiteral("valor")},
        {R"({"formaPagamento":"Dinheiro","valor":"10","dataHoraPagamento":"2026-03-06T17:59:00"})", QStringLiteral("valor")},
        {R"({"formaPagamento":"Dinheiro","valor":10,"dataHoraPagamento":"2026-03-06T17:59:00","dataHoraCancelamento":"ontem"})",
         QStringLiteral("dataHoraCancelamento")},
        {R"({"formaPagamento":"Dinheiro","valor":10})", QStringLiteral("dataHoraPagamento")},
        {R"({"formaPagamento":"Cartão de crédito","valor":10,"dataHoraPagamento":"2026-03-06T17:59:00","transacao":{"nsu":"1"}})",
         QStringLiteral("idTransacaoPOS")},
    };
    for (const Caso& c : casos) {
        test_support::FakeHttpServer servidor;
        setEnv("ORDEM_PAGAMENTO_URL", servidor.baseUrl() + "/api");
        // A valid Pix goes ahead of the unreadable payment. If payments were added to the sale
        // while the answer was still being read, this one would be left behind and the count would
        // be 1 instead of 0.
        const std::string outro = R"({"formaPagamento":"Pix","valor":5,"dataHoraPagamento":"2026-03-06T17:58:00"})";
        servidor.answer("GET", "/api/ordemPagamento/77", ScriptedAnswer(200, ordem77(R"("2026-03-06T18:00:00")", "[" + outro + "," + c.pagamento + "]")));
        rodar(controller->load(venda));
        EXPECT_EQ(controller->erro(), QStringLiteral("Resposta inválida do serviço de ordens de pagamento: campo \"%1\".").arg(c.campo))
            << c.pagamento;
        EXPECT_EQ(qtdPagamentos(), 0u) << c.pagamento;
        // Because a refused answer leaves the order pending, the next round can load it without a
        // reset.
        EXPECT_TRUE(ordem->pendente()) << c.pagamento;
    }
}
