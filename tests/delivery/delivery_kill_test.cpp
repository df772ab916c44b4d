#include <gtest/gtest.h>

#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include "pedidos_ifood_fixture.h"

namespace {

using DeliveryKillTest = PedidosIFoodFixture;

// Killed at any moment while the desk deletes marketplace orders, each sale is live with its
// receivables and without the shop's reason, or deleted with none of them live and the reason set.
TEST_F(DeliveryKillTest, AChildKilledWhileDeletingLeavesEachSaleAndItsReceivablesTogether)
{
    constexpr int kPedidos = 120;
    const QString agora = DbTime::nowText();
    for (int k = 0; k < kPedidos; ++k) {
        VendaDto v;
        v.tipoVenda = EnumTipoVenda::delivery;
        v.idDispositivo = BaseCentralizadaContext::idDispositivo();
        v.codigoDispositivo = 1;
        for (int i = 0; i < 5; ++i) {
            VendaItemDto item;
            item.idProduto = QStringLiteral("hamb");
            item.descricao = QStringLiteral("X-Burguer");
            item.unidade = QStringLiteral("UN");
            item.valorUnitario = 20;
            item.qtd = 1;
            item.valorTotalBruto = 20;
            item.valorTotalComplementos = 0;
            item.valorTotalLiquido = 20;
            item.valorTotalOperacao = 20;
            v.vendaItens.append(item);
        }
        v.valorTotalComplementosItens = 0;
        v.valorTotalDescontoReaisItens = 0;
        v.valorTotalTaxasServico = 0;
        v.valorTotalBrutoItens = 100;
        v.valorTotalLiquidoItens = 100;
        v.valorTotalLiquido = 100;
        v.valorTotal = 100;
        VendaDelivery d;
        d.status = EnumDeliveryPedidoStatus::emPreparo;
        d.statusDataHora = QDateTime::currentDateTime();
        d.tipoEntrega = EnumDeliveryTipoEntrega::retiradaNoLocal;
        d.pagamento = VendaDeliveryPagamento{EnumDeliveryMomentoCobranca::cobrancaNaEntrega, EnumDeliveryFormaPagamentoEntrega::dinheiro, 0, std::nullopt};
        VendaDeliveryIFood f;
        f.id = QStringLiteral("kx-%1").arg(k);
        f.codigo = QString::number(k);
        d.iFood = f;
        v.delivery = d;
        VendaClienteDto cliente;
        cliente.nomeCliente = QStringLiteral("Ana Prado");
        v.cliente = cliente;
        const VendaDto salvo = vendas->saveOrUpdate(v);
        for (int c = 0; c < 3; ++c)
            db().execute(QStringLiteral("INSERT INTO conta_pagar_receber (id_conta_pagar_receber, data_hora_criado, tipo_conta, id_venda, "
                                        "positiva_negativa, valor, vencimento) VALUES (?, ?, 0, ?, 1, 100, '2027-01-17')"),
                         {QStringLiteral("cr-%1-%2").arg(k).arg(c), agora, *salvo.base.id});
    }
    SQFLiteHelper::closeDb();
    int excluidos = 0;
    for (int rodada = 0; rodada < 6 && excluidos < kPedidos; ++rodada) {
        SCOPED_TRACE(rodada);
        QProcess filho;
        filho.setWorkingDirectory(workDir());
        filho.start(QStringLiteral(DELIVERY_KILL_CHILD), {});
        ASSERT_TRUE(filho.waitForStarted(10000));
        int nesta = 0;
        const int alvo = 3 + rodada * 2;
        bool fim = false;
        while (!fim && nesta < alvo && filho.waitForReadyRead(20000))
            while (filho.canReadLine()) {
                const QByteArray linha = filho.readLine();
                nesta += linha.startsWith("EXCLUIDO");
                fim = fim || linha.startsWith("FIM");
            }
        QThread::usleep(QRandomGenerator::global()->bounded(4000));
        filho.kill();
        filho.waitForFinished(10000);
        excluidos += nesta;

        SQFLiteHelper::closeDb();
        EXPECT_EQ(db().scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        // A sale and its receivables go together, with the shop's reason and never the marketplace's flag.
        const int partidas = db().scalar(QStringLiteral(
                                             "SELECT COUNT(*) FROM venda v WHERE v.delivery_ifood_id IS NOT NULL AND ("
                                             "(v.data_hora_deletado IS NULL) <> ((SELECT COUNT(*) FROM conta_pagar_receber c WHERE c.id_venda = v.id_venda "
                                             "AND c.data_hora_deletado IS NULL) = 3) OR "
                                             "(v.data_hora_deletado IS NULL) <> (v.delivery_ifood_motivo_cancelamento IS NULL) OR "
                                             "COALESCE(v.delivery_ifood_cancelado_pelo_ifood, 0) <> 0)"))
                                  .toInt();
        EXPECT_EQ(partidas, 0);
        SQFLiteHelper::closeDb();
    }
    EXPECT_GT(excluidos, 0);
    const int apagadas = db().scalar(QStringLiteral("SELECT COUNT(*) FROM venda WHERE data_hora_deletado IS NOT NULL")).toInt();
    EXPECT_GE(apagadas, excluidos);
}

}  // namespace
