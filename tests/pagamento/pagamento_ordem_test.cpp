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

const char* kPaga = R"({"data":{"id":77,"pos":{"serial":"SER-1"},"dataHoraFinalizada":"2026-03-06T18:00:00","pagamentos":[
  {"formaPagamento":"Cartão de crédito","valor":30.5,"dataHoraPagamento":"2026-03-06T17:59:00","dataHoraCancelamento":"",
   "transacao":{"idTransacaoPOS":"T-9","codigoAutorizacao":"A-1","codigoTransacao":"C-1","nsu":"N-1","tipoParcelamento":1,
                "parcelas":3,"cnpjInstituicaoFinanceira":"123","nomeAdquirente":"Stone","bandeiraCartao":2,"serialDispositivo":"D-1"}},
  {"formaPagamento":"Pix","valor":10,"dataHoraPagamento":"2026-03-06T17:58:00","dataHoraCancelamento":"2026-03-06T17:58:30"},
  {"formaPagamento":"Dinheiro","valor":9.5,"dataHoraPagamento":"2026-03-06T17:57:00","dataHoraCancelamento":null,
   "transacao":{"nomeAdquirente":"Desconhecida","bandeiraCartao":50}}]}})";

const char* kPendente = R"({"data":{"id":77,"pos":{"serial":"SER-1"},"dataHoraFinalizada":"","pagamentos":[]}})";

const char* kDesconhecida = R"({"data":{"id":77,"pos":{"serial":"SER-1"},"dataHoraFinalizada":"2026-03-06T18:00:00","pagamentos":[
  {"formaPagamento":"Pix","valor":20},{"formaPagamento":"PIX","valor":30}]}})";

class OrdemPagamentoTest : public api_test::ApiTest {
protected:
    void SetUp() override
    {
        api_test::ApiTest::SetUp();
        setEnv("ORDEM_PAGAMENTO_URL", server.baseUrl() + "/api");
        OrdemPagamentoApi::setToken(QStringLiteral("T"));
        venda = std::make_shared<VendaStore>(false, 0);
        venda_test::item(*venda, "x", 50);
        ordem = std::make_shared<VendaOrdemPagamentoStore>(BaseStoreFields(), 77, venda->base.peek().id,
                                                           EnumStatusOrdemPagamento::pendente, QStringLiteral("POS"));
        venda->ordensPagamento()->add(ordem);
        OrdemPagamentoServicos::Ganchos g;
        g.nomeAplicativoPorSerial = [](const QString& s) -> std::optional<QString> {
            if (s == QStringLiteral("SER-1")) return QStringLiteral("Caixa móvel");
            return std::nullopt;
        };
        g.idDispositivo = [] { return QStringLiteral("dispositivo-1"); };
        g.salvarVenda = [this](std::shared_ptr<VendaStore>) { ++salvas; };
        g.atualizarVendaOrdemPagamento = [this](std::shared_ptr<VendaStore>, std::shared_ptr<VendaOrdemPagamentoStore> o) {
            atualizadas.push_back(o->status.peek());
        };
        controller = std::make_shared<OrdemPagamentoLoadController>(
            std::make_shared<OrdemPagamentoServicos>(std::make_shared<VendaOrdemPagamentoService>(nullptr), g));
        controller->espera = std::chrono::milliseconds(0);
    }
    void rodar(QCoro::Task<void> t)
    {
        auto out = startTask(std::move(t));
        ASSERT_TRUE(waitUntil([&] { return out->done; }, 10000));
    }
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

TEST_F(OrdemPagamentoTest, APaidOrderBringsItsLivePaymentsInTheServicesOrder)
{
    server.answer("GET", "/api/ordemPagamento/77", ScriptedAnswer(200, kPaga));
    rodar(controller->load(venda));
    EXPECT_EQ(controller->status(), QStringLiteral("Finalizada"));
    EXPECT_TRUE(controller->importada());
    EXPECT_FALSE(controller->hasError());
    EXPECT_TRUE(ordem->importada());
    ASSERT_EQ(qtdPagamentos(), 2u);
    const auto& lista = venda->pagamento()->formasPagamentos();
    const auto& cartao = lista[0];
    EXPECT_EQ(cartao->formaPagamento(), EnumFormaPagamento::cartaoCredito);
    EXPECT_EQ(cartao->valor(), 30.5);
    EXPECT_TRUE(cartao->modificado());
    EXPECT_EQ(cartao->bandeiraCartao(), EnumBandeiraCartao::mastercard);
    EXPECT_EQ(cartao->nomeInstituicaoFinanceira(), QStringLiteral("Stone"));
    EXPECT_EQ(cartao->cnpjInstituicaoFinanceira(), QStringLiteral("123"));
    EXPECT_EQ(cartao->serialOrdemPagamentoAplicativo(), QStringLiteral("SER-1"));
    EXPECT_EQ(cartao->nomeOrdemPagamentoAplicativo(), QStringLiteral("Caixa móvel"));
    EXPECT_EQ(cartao->idDispositivo, QStringLiteral("dispositivo-1"));
    ASSERT_NE(cartao->transacao(), nullptr);
    EXPECT_EQ(cartao->transacao()->idTransacao, QStringLiteral("T-9"));
    EXPECT_EQ(cartao->transacao()->parcela, 3);
    EXPECT_EQ(cartao->transacao()->modeloPos, posquin::EnumModeloPOS::stone);
    EXPECT_EQ(cartao->transacao()->idVendaFormaPagamento, cartao->base->id.value());
    // An unknown acquirer is not integrated; an unknown brand code gives no brand.
    const auto& dinheiro = lista[1];
    EXPECT_EQ(dinheiro->formaPagamento(), EnumFormaPagamento::dinheiro);
    EXPECT_EQ(dinheiro->transacao()->modeloPos, posquin::EnumModeloPOS::naoIntegrado);
    EXPECT_FALSE(dinheiro->bandeiraCartao().has_value());
    // Nothing saved here: the payments go with the sale's next save.
    EXPECT_EQ(salvas, 0);
}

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
    EXPECT_EQ(controller->status(), QStringLiteral("Carregando..."));

    // A failing service: the error in the element, the order as it was; a retry that succeeds clears it.
    test_support::FakeHttpServer falho;
    setEnv("ORDEM_PAGAMENTO_URL", falho.baseUrl() + "/api");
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

TEST_F(OrdemPagamentoTest, DeletingCancelsOnTheServiceAndSavesACounterSale)
{
    server.answer("DELETE", "/api/ordemPagamento/77", ScriptedAnswer(200, R"({"data":{}})"));
    rodar(controller->removerOrdem(venda));
    EXPECT_EQ(server.lastRequest().method, "DELETE");
    EXPECT_TRUE(ordem->cancelada());
    EXPECT_EQ(controller->status(), QStringLiteral("Excluida"));
    EXPECT_EQ(salvas, 1);
    EXPECT_EQ(atualizadas, std::vector<EnumStatusOrdemPagamento>{EnumStatusOrdemPagamento::cancelada});
}
