#include <gtest/gtest.h>

#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "base_ifood_fixture.h"
#include "modules/administrativo/sincronizacao/submodules/venda/venda_contracts.h"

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

// The desk's status life cycle with the centralised base on, each order one step per patch.
class DeliveryKillBaseTest : public BaseIFoodFixture {
protected:
    // Steps from waiting for confirmation towards a pick-up: the status itself.
    static int passos(int status) { return status; }

    struct Local {
        int status = -1;
        int versao = -1;
        bool comHora = false;
        int itens = 0;
    };
    Local local(const QString& id)
    {
        const auto r = db().query(QStringLiteral("SELECT delivery_status, versao, delivery_status_data_hora, "
                                                 "(SELECT COUNT(*) FROM venda_item i WHERE i.id_venda = v.id_venda) AS itens "
                                                 "FROM venda v WHERE id_venda = ?"),
                                  {id});
        if (r.empty()) return {};
        Local l;
        l.status = r[0].value(u"delivery_status").toInt();
        l.versao = r[0].value(u"versao").toInt();
        l.comHora = !r[0].value(u"delivery_status_data_hora").isNull();
        l.itens = r[0].value(u"itens").toInt();
        return l;
    }
    int versaoNaBase(const QString& id) const
    {
        const auto j = naBase("venda", id, "versao");
        return j.is_number_integer() ? j.get<int>() : -1;
    }
    // The status patches the base answered, by sale: the statuses sent, in order.
    std::map<QString, std::vector<int>> patches() const
    {
        std::map<QString, std::vector<int>> out;
        for (const auto& r : base->requests()) {
            if (r.method != "PATCH" || r.path != "/api/v1/vendas") continue;
            const auto j = nlohmann::ordered_json::parse(r.body, nullptr, false);
            if (!j.is_object() || !j.contains("Ids") || j["Ids"].empty()) continue;
            const QString id = QString::fromStdString(j["Ids"][0].get<std::string>());
            for (const auto& op : j["JsonPatchDocument"])
                if (op.value("path", "").ends_with("/DeliveryStatus")) out[id].push_back(op["value"].get<int>());
        }
        return out;
    }
    bool buscada(const QString& id) const
    {
        for (const auto& r : base->requests())
            if (r.method == "GET" && r.path == "/api/v1/vendas/" + id.toStdString()) return true;
        return false;
    }

    struct Rodada {
        int avancados = 0;
        QString dentro;  // the sale whose patch the kill followed, when one was chosen
        bool fim = false;
    };
    // Kills the child once the base answered its patch number `pausa`, or, with none, at a
    // random moment after `alvo` steps; or lets it finish.
    Rodada rodar(int alvo, int pausa)
    {
        QProcess filho;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        // The key the base's expected password was encrypted with.
        e.insert(QStringLiteral("QUELVO_KILL_CHAVE_CRIPTOGRAFIA"), InstalacaoSettings::value(QStringLiteral("chaveCriptografia")));
        e.insert(QStringLiteral("QUELVO_KILL_CHAVE_BASE"), sinc_test::kChaveBase);
        e.insert(QStringLiteral("QUELVO_KILL_CA"), pathOf(QStringLiteral("ca-base.pem")));
        e.insert(QStringLiteral("QUELVO_KILL_DISPOSITIVO"), sinc_test::kEste);
        e.insert(QStringLiteral("BASE_CENTRALIZADA_API_URL"), QString::fromStdString(base->urlNuvem()));
        filho.setProcessEnvironment(e);
        filho.setWorkingDirectory(workDir());
        filho.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        filho.start(QStringLiteral(DELIVERY_KILL_CHILD), {QStringLiteral("avancar"), QString::number(pausa)});
        EXPECT_TRUE(filho.waitForStarted(10000));
        Rodada r;
        while (!r.fim && (pausa >= 0 ? r.dentro.isEmpty() : r.avancados < alvo) && filho.waitForReadyRead(30000))
            while (filho.canReadLine()) {
                const QString linha = QString::fromUtf8(filho.readLine()).trimmed();
                EXPECT_FALSE(linha.startsWith(QStringLiteral("FALHA"))) << linha.toStdString();
                r.avancados += linha.startsWith(QStringLiteral("AVANCADO "));
                if (linha.startsWith(QStringLiteral("ENVIADO "))) r.dentro = linha.mid(8);
                r.fim = r.fim || linha == QStringLiteral("FIM") || linha.startsWith(QStringLiteral("FALHA"));
            }
        // A step takes a few requests and a commit: the kill falls anywhere in the next one.
        if (pausa < 0 && !r.fim) QThread::usleep(QRandomGenerator::global()->bounded(30000));
        filho.kill();
        filho.waitForFinished(10000);
        return r;
    }
};

// Killed right after the base took an order's next status and before this device stored it, or
// at a random moment, the child leaves each row whole: its status and version both before the
// step or both after it, never ahead of the base. The next run's version check takes the base's
// copy of an order left behind, and no status is ever patched twice; in the end every order went
// through each status once, here and there alike.
TEST_F(DeliveryKillBaseTest, AKillBetweenTheCloudPatchAndTheLocalUpdateLeavesTheRowWholeAndPatchesOnce)
{
    constexpr int kPedidos = 4;
    constexpr int kPassos = 3;  // confirmed, in preparation, ready for pick-up
    QFile ca(pathOf(QStringLiteral("ca-base.pem")));
    ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
    ca.write(QByteArray::fromStdString(test_support::sharedCa().certPem()));
    ca.close();
    std::map<QString, int> versaoInicial;
    for (int k = 0; k < kPedidos; ++k) {
        VendaDto v;
        v.tipoVenda = EnumTipoVenda::delivery;
        v.idDispositivo = sinc_test::kEste;
        v.codigoDispositivo = 1;
        for (int i = 0; i < 3; ++i) {
            VendaItemDto item;
            item.idProduto = QStringLiteral("hamb");
            item.descricao = QStringLiteral("X-Burguer");
            item.unidade = QStringLiteral("UN");
            item.valorUnitario = item.valorTotalBruto = item.valorTotalLiquido = item.valorTotalOperacao = 20;
            item.qtd = 1;
            item.valorTotalComplementos = 0;
            v.vendaItens.append(item);
        }
        v.valorTotalComplementosItens = v.valorTotalDescontoReaisItens = v.valorTotalTaxasServico = 0;
        v.valorTotalBrutoItens = v.valorTotalLiquidoItens = v.valorTotalLiquido = v.valorTotal = 60;
        VendaDelivery d;
        d.status = EnumDeliveryPedidoStatus::aguardandoConfirmacao;
        d.statusDataHora = QDateTime::currentDateTime();
        d.tipoEntrega = EnumDeliveryTipoEntrega::retiradaNoLocal;
        d.pagamento = VendaDeliveryPagamento{EnumDeliveryMomentoCobranca::cobrancaAntecipada, EnumDeliveryFormaPagamentoEntrega::pix, 0, std::nullopt};
        v.delivery = d;
        VendaClienteDto cliente;
        cliente.nomeCliente = QStringLiteral("Ana Prado");
        v.cliente = cliente;
        const VendaDto salvo = vendas->saveOrUpdate(v);
        // As the upload left it: the base holds the same version, nothing queued here.
        base->guardar("venda", salvo.base.id->toStdString(), VendaContract(salvo, sinc_test::kEste).toJson().dump());
        versaoInicial[*salvo.base.id] = salvo.versao;
    }
    db().execute(QStringLiteral("DELETE FROM sincronizacao"));
    ativarBase();
    SQFLiteHelper::closeDb();

    std::map<QString, int> deixadas;  // left behind the base by a kill: the version stored here then
    bool fim = false;
    int cortes = 0, retomadas = 0;  // kills right after a patch; orders taken back from the base
    for (int rodada = 0; rodada < 14 && !fim; ++rodada) {
        SCOPED_TRACE(rodada);
        const bool dentro = rodada % 2 == 0;
        const auto antes = patches();
        size_t feitos = 0;
        for (const auto& [id, lista] : antes) feitos += lista.size();
        const int restantes = kPedidos * kPassos - int(feitos);
        const int pausa = dentro && restantes > 1 ? int(QRandomGenerator::global()->bounded(restantes - 1)) : -1;
        const Rodada r = rodar(1 + int(QRandomGenerator::global()->bounded(2)), pausa);
        fim = r.fim;

        SQFLiteHelper::closeDb();
        // An order left behind that moved on since was taken from the base by its version check.
        for (const auto& [id, versao] : deixadas)
            if (local(id).versao != versao) {
                EXPECT_TRUE(buscada(id)) << id.toStdString();
                ++retomadas;
            }
        deixadas.clear();
        EXPECT_EQ(db().scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        const auto depois = patches();
        for (const auto& [id, v0] : versaoInicial) {
            SCOPED_TRACE(id.toStdString());
            const Local l = local(id);
            const int nuvem = versaoNaBase(id);
            EXPECT_EQ(l.itens, 3);
            EXPECT_TRUE(l.comHora);
            // Status and version go together.
            EXPECT_EQ(passos(l.status), l.versao - v0);
            // Never ahead of the base, at most the one step the kill cut off behind it.
            EXPECT_GE(nuvem - l.versao, 0);
            EXPECT_LE(nuvem - l.versao, 1);
            if (nuvem > l.versao) deixadas[id] = l.versao;
            // One patch per step, each status once.
            const auto it = depois.find(id);
            const std::vector<int> enviados = it == depois.end() ? std::vector<int>{} : it->second;
            EXPECT_EQ(int(enviados.size()), nuvem - v0);
            EXPECT_EQ(std::set<int>(enviados.begin(), enviados.end()).size(), enviados.size());
        }
        if (!r.dentro.isEmpty()) {
            EXPECT_TRUE(deixadas.count(r.dentro)) << r.dentro.toStdString();
            ++cortes;
        }
        EXPECT_EQ(r.dentro.isEmpty(), pausa < 0);
        SQFLiteHelper::closeDb();
    }
    if (!fim) fim = rodar(1 << 20, -1).fim;
    ASSERT_TRUE(fim);
    SQFLiteHelper::closeDb();
    for (const auto& [id, versao] : deixadas) {
        EXPECT_TRUE(buscada(id)) << id.toStdString();
        ++retomadas;
    }
    EXPECT_GT(cortes, 0);
    EXPECT_GE(retomadas, cortes);
    const auto enviados = patches();
    for (const auto& [id, v0] : versaoInicial) {
        SCOPED_TRACE(id.toStdString());
        const Local l = local(id);
        EXPECT_EQ(l.status, 3);
        EXPECT_EQ(l.versao, v0 + kPassos);
        EXPECT_EQ(versaoNaBase(id), v0 + kPassos);
        const auto it = enviados.find(id);
        ASSERT_NE(it, enviados.end());
        EXPECT_EQ(it->second, (std::vector<int>{1, 2, 3}));
    }
}

}  // namespace
