// The failed marketplace imports behind their screens, over the marketplace fake: the retry
// takes the order in through the order service or leaves the row as it was; the cancel asks for
// the operator's right first and sends nothing without it.
#include <gtest/gtest.h>

#include "modules/integracoes/delivery/controllers/integracoes_pedido_error_controller.h"
#include "pedidos_ifood_fixture.h"

namespace {

class ErrosIFoodTest : public PedidosIFoodFixture {
protected:
    std::shared_ptr<IntegracoesPedidoErrorController> controlador()
    {
        IntegracoesPedidoErrorController::Dependencias d;
        d.erros = erros;
        d.orderService = pedidos;
        d.autorizarCancelamento = [this](QWidget*, QString detalhes, QString) -> QCoro::Task<bool> {
            pedidosDeAutorizacao << detalhes;
            co_return autorizado;
        };
        return std::make_shared<IntegracoesPedidoErrorController>(std::move(d));
    }
    IntegracoesPedidoErrorDto unico()
    {
        auto vivos = erros->getAll();
        std::erase_if(vivos, [](const IntegracoesPedidoErrorDto& e) { return e.base.dataHoraDeletado.has_value(); });
        EXPECT_EQ(vivos.size(), 1u);
        return vivos.empty() ? IntegracoesPedidoErrorDto{} : vivos.front();
    }
    template <typename T>
    T esperarTarefa(QCoro::Task<T> t)
    {
        auto r = startTask(std::move(t));
        EXPECT_TRUE(waitUntil([&] { return r->done; }, 10000));
        if (r->error) std::rethrow_exception(r->error);
        if constexpr (!std::is_void_v<T>) return *r->value;
    }
    bool autorizado = false;
    QStringList pedidosDeAutorizacao;
};

}  // namespace

TEST_F(ErrosIFoodTest, RetryTakesTheOrderInOnceItCanAndOnlyThenRemovesTheRow)
{
    ojson j = pedidoBase("o-7");
    j["items"][0]["externalCode"] = "Psumido";
    ASSERT_NE(importar(j), QString());
    auto c = controlador();
    const IntegracoesPedidoErrorDto erro = unico();
    ASSERT_TRUE(IntegracoesPedidoErrorController::pedidoIFood(erro));
    EXPECT_TRUE(c->podeTentarNovamente(erro));

    // Still failing: the failure reaches the screen, the row stays, no sale.
    EXPECT_ANY_THROW(esperarTarefa(c->tentarNovamente(erro)));
    EXPECT_EQ(errosVivos(), 1);
    EXPECT_EQ(vendasVivas(), 0);

    // The product under the order's code: one sale, the row gone.
    db().execute(QStringLiteral("UPDATE produto SET id_produto = 'sumido' WHERE id_produto = 'hamb'"));
    esperarTarefa(c->tentarNovamente(unico()));
    EXPECT_EQ(errosVivos(), 0);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM venda WHERE delivery_ifood_id = 'o-7' AND data_hora_deletado IS NULL")), 1);
}

TEST_F(ErrosIFoodTest, CancellingAFailedImportNeedsTheRightToCancelAndKeepsTheRow)
{
    ojson j = pedidoBase("o-8");
    j["items"][0]["externalCode"] = "Psumido";
    ASSERT_NE(importar(j), QString());
    auto c = controlador();
    const IntegracoesPedidoErrorDto erro = unico();
    const ifood::Order pedido = *IntegracoesPedidoErrorController::pedidoIFood(erro);

    EXPECT_FALSE(esperarTarefa(c->autorizarCancelamento(nullptr, pedido)));
    EXPECT_EQ(pedidosDeAutorizacao, QStringList{QStringLiteral("Permissão concedida para cancelar o pedido iFood Nº1234")});

    autorizado = true;
    ASSERT_TRUE(esperarTarefa(c->autorizarCancelamento(nullptr, pedido)));
    const size_t antes = fake->requests().size();
    esperarTarefa(c->cancelarPedidoIFood(DeliveryPedidoMotivoCancelamento{501, QStringLiteral("PROBLEMAS DE SISTEMA")}, pedido));
    const auto reqs = fake->requests();
    ASSERT_EQ(reqs.size(), antes + 1);
    EXPECT_EQ(reqs.back().path, "/order/v1.0/orders/o-8/requestCancellation");
    EXPECT_EQ(reqs.back().body, R"({"cancellationCode":"501","reason":"PROBLEMAS DE SISTEMA"})");
    // The row stays until the marketplace reports the order cancelled.
    EXPECT_EQ(errosVivos(), 1);
}

// Removal takes that one row, not the same order id's row of another origin.
TEST_F(ErrosIFoodTest, RemovingARowLeavesTheSameIdOfAnotherOrigin)
{
    ojson j = pedidoBase("1234");
    j["items"][0]["externalCode"] = "Psumido";
    ASSERT_NE(importar(j), QString());
    IntegracoesPedidoErrorDto outro;
    outro.idPedido = QStringLiteral("1234");
    outro.integrador = EnumIntegrador::catalogoOnline;
    outro.jsonNaoLido = QStringLiteral("{}");
    outro.error = QStringLiteral("Falha");
    erros->save(outro);
    ASSERT_EQ(errosVivos(), 2);
    auto c = controlador();
    const auto ifoodRows = esperarTarefa(c->load({EnumIntegrador::iFood}));
    ASSERT_EQ(ifoodRows.size(), 1u);
    esperarTarefa(c->removerPedido(ifoodRows.front()));
    EXPECT_EQ(errosVivos(), 1);
    EXPECT_EQ(esperarTarefa(c->load({EnumIntegrador::catalogoOnline})).size(), 1u);
}
