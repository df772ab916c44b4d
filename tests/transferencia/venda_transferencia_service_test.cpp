/*
 * Checks the transfer service against a real database, with a fake HTTP server standing for the
 * centralised base. A test opens sales with abrir, turns quantities into stores with selecionar,
 * lets preparar build the new state of both sales and salvar write it, then reads them back with
 * lida or getById. The helper transferir is used where the prepared data is of no interest.
 * Quantities are given by item position, so the order in which a sale's items are listed matters
 * throughout. Refusals and failures are judged by comparing retrato before and after.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include "transferencia_fixture.h"

#include "shared/services/logger.h"

using namespace transferencia_test;
using test_support::ScriptedAnswer;

namespace {

// Expected when the chosen quantity is above the item's own, such as 6 out of 5.
const QString kSemMaisQue = QStringLiteral("Não é permitido transferir uma quantidade superior a quantidade do item transferido.");

// Adds ways to look at the result: the item that arrived, the number of transfer records and the
// text of the logs.
class VendaTransferenciaServiceTest : public TransferenciaTest {
protected:
    // The item that came by transfer (items are read in creation order, and a moved item keeps
    // the time it was first ordered).
    static VendaItemDto movido(const VendaDto& v)
    {
        // With several moved items the first in the sale's order is returned.
        for (const VendaItemDto& i : v.vendaItens)
            if (i.vendaItemTransferencia) return i;
        // Marks the test as failed and hands back an empty item, because a function with a return
        // value cannot use a fatal assertion.
        ADD_FAILURE() << "no moved item";
        return {};
    }
    size_t registros() { return size_t(contar(QStringLiteral("venda_item_transferencia"))); }
    // Joins the text files of the log directory into one string. Their order does not matter, as
    // callers only search for ids in it; a file that cannot be opened is skipped.
    QString logDeErros()
    {
        QDir logs(Logger::logsPath());
        QString all;
        for (const QString& f : logs.entryList({QStringLiteral("*.txt")})) {
            QFile file(logs.filePath(f));
            if (file.open(QIODevice::ReadOnly)) all += QString::fromUtf8(file.readAll());
        }
        return all;
    }
};

TEST_F(VendaTransferenciaServiceTest, EmptyingATableIntoAFreeOneHandsTheWholeAttendanceOver)
{
    const VendaDto origem = abrir(QStringLiteral("m5"), {itemCom(QStringLiteral("p"), 2), itemCom(QStringLiteral("q"), 1)});
    // The opening time is kept because the new attendance and the transfer records must both carry
    // it on.
    const QDateTime abertura = origem.atendimento->base.dataHoraCriado.value();
    // Read before the transfer, so the new sale is expected to take exactly this number.
    const int proximo = VendaRepositoryLocal().getProximoCodigoVenda();
    const QVariant estoqueP = estoque(QStringLiteral("p"));

    // Both quantities equal what the items hold, 2 and 1, so nothing is left at table 5.
    const Selecao s = selecionar(origem, {2, 1});
    VendaTransferenciaPreparada p = servico->preparar(s.stores, livre(QStringLiteral("m8"), 8));
    // The prepared destination already has its id, which is the handle for finding the new sale
    // after saving.
    const QString idNova = *p.transferencia.vendaDestino.base.id;
    servico->salvar(p);

    const VendaDto antiga = lida(origem);
    // The origin is marked with a deletion date and not removed, so it can still be read by its
    // id.
    EXPECT_TRUE(antiga.base.dataHoraDeletado);
    // No live payment may stay behind on the deleted origin, or the same money would count in two
    // sales.
    EXPECT_EQ(contar(QStringLiteral("venda_forma_pagamento"), QStringLiteral("id_venda = '%1' AND data_hora_deletado IS NULL").arg(*origem.base.id)), 0);

    const VendaDto nova = *vendas->getById(idNova);
    EXPECT_EQ(nova.versao, 1);
    EXPECT_EQ(nova.tipoVenda, EnumTipoVenda::atendimento);
    EXPECT_EQ(nova.codigoVenda, proximo);
    EXPECT_EQ(nova.codigoDispositivo, VendaRepositoryLocal().codigoDispositivo());
    EXPECT_EQ(nova.idDispositivo, BaseCentralizadaContext::idDispositivo());
    ASSERT_TRUE(nova.atendimento);
    EXPECT_EQ(nova.atendimento->identificador, QStringLiteral("8"));
    EXPECT_EQ(nova.atendimento->idMesa, QStringLiteral("m8"));
    EXPECT_EQ(nova.atendimento->versao, 1);
    EXPECT_EQ(nova.atendimento->base.dataHoraCriado, abertura);
    ASSERT_EQ(nova.taxasServico.size(), 1);
    EXPECT_EQ(nova.taxasServico[0].nome, QStringLiteral("Serviço de mesa"));

    ASSERT_EQ(nova.vendaItens.size(), 2);
    ASSERT_EQ(registros(), 2u);
    // Comparing by position works because the copies keep the creation times of the originals, and
    // items are read in that order.
    for (int i = 0; i < 2; ++i) {
        const VendaItemDto& copia = nova.vendaItens[i];
        const VendaItemDto& original = origem.vendaItens[i];
        EXPECT_NE(copia.base.id, original.base.id);
        EXPECT_EQ(copia.base.dataHoraCriado, original.base.dataHoraCriado);
        EXPECT_EQ(copia.qtd, original.qtd);
        EXPECT_FALSE(copia.cancelado);
        ASSERT_TRUE(copia.vendaItemTransferencia);
        EXPECT_EQ(copia.vendaItemTransferencia->idVendaOriginal, origem.base.id);
        EXPECT_EQ(copia.vendaItemTransferencia->dataHoraAberturaVendaOriginal, abertura);
        EXPECT_EQ(copia.vendaItemTransferencia->operacao, EnumOperacaoTransferencia::transferenciaItens);
        EXPECT_EQ(copia.vendaItemTransferencia->qtd, original.qtd);
    }
    // Looks at the raw column as well, which pins the number the operation is stored under.
    // Renumbering the enum would change the meaning of rows already saved.
    EXPECT_EQ(contar(QStringLiteral("venda_item_transferencia"), QStringLiteral("operacao = 1")), 2);

    // The money received moved with it, under new ids.
    ASSERT_EQ(nova.pagamento.formasPagamento.size(), 1);
    EXPECT_NE(nova.pagamento.formasPagamento[0].base.id, origem.pagamento.formasPagamento[0].base.id);
    EXPECT_EQ(nova.pagamento.formasPagamento[0].valor, 5);
    EXPECT_EQ(nova.valorPago, 5);
    // Moving an item between tables is not a sale or a return, so the stock must stay where it
    // was.
    EXPECT_EQ(estoque(QStringLiteral("p")), estoqueP);
}

// Runs one procedure over four combinations. With 2 of 5 units moved, 3 stay in the origin; with
// all 5 moved, the origin's row still says 5, because a whole item is cancelled and keeps its
// quantity.
TEST_F(VendaTransferenciaServiceTest, WholeAndPartialMovesIntoFreeAndOccupiedTables)
{
    struct Caso {
        const char* nome;
        std::vector<double> qtds;  // of the items 5 x p and 1 x q
        bool destinoOcupado;
        bool origemPaga;
        // Expected: origin left alive, p's quantity there, items in the destination, payments there.
        bool origemViva;
        double restaP;
        // An occupied table starts with one item of its own, so one moved item makes 2 and moving
        // both makes 3. A free table holds just what arrived.
        int itensDestino;
        // Zero in each case: an origin that stays alive keeps its payments, and the one that is
        // emptied has none.
        int pagamentosDestino;
    };
    const Caso casos[] = {
        {"part of one item to a free table", {2, 0}, false, true, true, 3, 1, 0},
        {"a whole item to a free table", {0, 1}, false, true, true, 5, 1, 0},
        {"part of one item to an occupied table", {2, 0}, true, true, true, 3, 2, 0},
        {"everything to an occupied table, nothing paid", {5, 1}, true, false, false, 5, 3, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case opens fresh sales. Table 9 is opened even when the destination is the free
        // table 8, and is then simply not used.
        VendaDto alvo = abrir(QStringLiteral("m9"), {itemCom(QStringLiteral("q"), 1)}, false);
        const VendaDto origem = abrir(QStringLiteral("m5"), {itemCom(QStringLiteral("p"), 5), itemCom(QStringLiteral("q"), 1)}, c.origemPaga);
        // The stock of the whole product table in one string, so a change to any product shows up.
        const QVariant estoques = db().scalar(QStringLiteral("SELECT group_concat(qtd_estoque) FROM produto"));
        const Selecao s = selecionar(origem, c.qtds);
        VendaTransferenciaPreparada p = servico->preparar(s.stores, c.destinoOcupado ? ocupada(alvo) : livre(QStringLiteral("m8"), 8));
        const QString idDestino = *p.transferencia.vendaDestino.base.id;
        servico->salvar(p);

        const VendaDto o = lida(origem);
        EXPECT_EQ(!o.base.dataHoraDeletado.has_value(), c.origemViva);
        // The partly moved item keeps its id; a whole one stays, cancelled.
        EXPECT_EQ(o.vendaItens[0].base.id, origem.vendaItens[0].base.id);
        EXPECT_EQ(o.vendaItens[0].qtd, c.restaP);
        // The version is compared just for an origin that survives.
        if (c.origemViva) EXPECT_EQ(o.versao, origem.versao + 1);

        const VendaDto d = *vendas->getById(idDestino);
        EXPECT_EQ(d.vendaItens.size(), c.itensDestino);
        EXPECT_EQ(d.pagamento.formasPagamento.size(), c.pagamentosDestino);
        if (c.destinoOcupado) {
            // An open sale is changed in place: its version and its attendance's version go up by
            // one, and it keeps its own opening time, not the origin's. A new sale starts at
            // version 1.
            EXPECT_EQ(d.versao, alvo.versao + 1);
            EXPECT_EQ(d.atendimento->versao, alvo.atendimento->versao + 1);
            EXPECT_EQ(d.atendimento->base.dataHoraCriado, alvo.atendimento->base.dataHoraCriado);
        } else {
            EXPECT_EQ(d.versao, 1);
        }
        const VendaItemDto nova = movido(d);
        // Picks the original that was moved: item 0 when some of p was chosen, otherwise item 1,
        // as in the case {0, 1}.
        EXPECT_EQ(nova.base.dataHoraCriado, origem.vendaItens[c.qtds[0] > 0 ? 0 : 1].base.dataHoraCriado);
        // The transfer record points at the new item in the destination, not at the one left in
        // the origin.
        EXPECT_EQ(nova.vendaItemTransferencia->idVendaItem, nova.base.id);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT group_concat(qtd_estoque) FROM produto")), estoques);
        // A partial move records only what moved.
        if (c.qtds[0] == 2) EXPECT_EQ(nova.qtd, 2);
    }
}

TEST_F(VendaTransferenciaServiceTest, NotesTellWhereTheItemCameFrom)
{
    const struct {
        QString origem;
        std::optional<QString> nota;
        // The prefix ends in a line break even when the item had no note. A table and a customer
        // account are named by kind and number, while an attendance such as #ANA stands by its own
        // name.
        QString esperada;
    } casos[] = {
        {QStringLiteral("m5"), QStringLiteral("sem gelo"), QStringLiteral("Transf. da Mesa 5\nsem gelo")},
        {QStringLiteral("m5"), std::nullopt, QStringLiteral("Transf. da Mesa 5\n")},
        {QStringLiteral("#ANA"), std::nullopt, QStringLiteral("Transf. da #ANA\n")},
        {QStringLiteral("c:12"), QStringLiteral("x"), QStringLiteral("Transf. da Conta de Cliente 12\nx")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.origem.toStdString());
        const VendaDto alvo = abrir(QStringLiteral("m9"), {itemCom(QStringLiteral("q"), 1)}, false);
        // The second item stays behind on purpose. This origin has a payment, and emptying a paid
        // sale into an open one is refused.
        const VendaDto origem = abrir(c.origem, {itemCom(QStringLiteral("p"), 1, c.nota), itemCom(QStringLiteral("q"), 1)});
        transferir(selecionar(origem, {1, 0}), ocupada(alvo));
        const VendaDto d = *vendas->getById(*alvo.base.id);
        EXPECT_EQ(movido(d).observacao, c.esperada);
    }

    // Moved on again, the newer origin goes in front.
    const VendaDto mesa5 = abrir(QStringLiteral("m5"), {itemCom(QStringLiteral("p"), 1, QStringLiteral("X")), itemCom(QStringLiteral("q"), 1)}, false);
    const VendaDto mesa9 = abrir(QStringLiteral("m9"), {itemCom(QStringLiteral("q"), 1)}, false);
    transferir(selecionar(mesa5, {1, 0}), ocupada(mesa9));
    const VendaDto mesa8 = abrir(QStringLiteral("m8"), {itemCom(QStringLiteral("q"), 1)}, false);
    // Read again, because mesa9 was captured before the first transfer and does not contain the
    // item that arrived.
    const VendaDto mesa9Lida = lida(mesa9);
    // One quantity per item, 1 for the moved one and 0 for the rest. It is built from the marks,
    // as the moved item keeps its older creation time and so need not be last in the list.
    std::vector<double> soOMovido;
    for (const VendaItemDto& i : mesa9Lida.vendaItens) soOMovido.push_back(i.vendaItemTransferencia ? 1 : 0);
    transferir(selecionar(mesa9Lida, soOMovido), ocupada(mesa8));
    EXPECT_EQ(movido(*vendas->getById(*mesa8.base.id)).observacao, QStringLiteral("Transf. da Mesa 9\nTransf. da Mesa 5\nX"));
}

// Two halves of one pizza move to an occupied table together with an add-on. Each copied row needs
// a new id and must point at the new parent, since the origin keeps its own rows.
TEST_F(VendaTransferenciaServiceTest, ACompositionMovesWithItsFlavoursAndAddOnsUnderNewIds)
{
    VendaItemComposicaoDto pizza;
    pizza.base.id = QStringLiteral("comp1");
    pizza.idProduto = QStringLiteral("p");
    pizza.descricao = QStringLiteral("Pizza meio a meio");
    pizza.unidade = QStringLiteral("UN");
    pizza.qtd = 1;
    pizza.valorUnitario = 10;
    pizza.valorTotalBruto = 10;
    pizza.valorTotalLiquido = 10;
    VendaItemDto sabor1 = itemCom(QStringLiteral("p"), 0.5);
    VendaItemDto sabor2 = itemCom(QStringLiteral("q"), 0.5);
    sabor1.idVendaItemComposicao = sabor2.idVendaItemComposicao = pizza.base.id;
    VendaItemComplementoItemDto borda;
    borda.descricao = QStringLiteral("Borda recheada");
    borda.preco = 3;
    sabor1.vendaItemComplementoItems.append(borda);
    // The extra item is not transferred, so the origin survives and its composition can be checked
    // afterwards.
    const VendaDto origem = abrir(QStringLiteral("m5"), {sabor1, sabor2, itemCom(QStringLiteral("q"), 1)}, false, {pizza});
    const VendaDto alvo = abrir(QStringLiteral("m9"), {itemCom(QStringLiteral("q"), 1)}, false);
    ASSERT_EQ(origem.composicoes.size(), 1);

    transferir(selecionar(origem, {0.5, 0.5, 0}), ocupada(alvo));

    const VendaDto d = *vendas->getById(*alvo.base.id);
    ASSERT_EQ(d.composicoes.size(), 1);
    const VendaItemComposicaoDto& nova = d.composicoes[0];
    EXPECT_NE(nova.base.id, pizza.base.id);
    EXPECT_EQ(nova.idVenda, alvo.base.id);
    // The composition's note has no line break after the origin, unlike the notes of items.
    EXPECT_EQ(nova.observacao, QStringLiteral("Transf. da Mesa 5"));
    // The item table 9 already had plus the two flavours.
    ASSERT_EQ(d.vendaItens.size(), 3);
    QList<VendaItemDto> sabores;
    for (const VendaItemDto& i : d.vendaItens)
        if (i.idVendaItemComposicao) sabores << i;
    ASSERT_EQ(sabores.size(), 2);
    for (const VendaItemDto& i : sabores) {
        EXPECT_EQ(i.idVendaItemComposicao, nova.base.id);
        EXPECT_EQ(i.qtd, 0.5);
    }
    // The order of the two flavours is not assumed; the add-on belongs to the one made of product
    // p.
    const VendaItemDto& comBorda = sabores[0].idProduto == QStringLiteral("p") ? sabores[0] : sabores[1];
    ASSERT_EQ(comBorda.vendaItemComplementoItems.size(), 1);
    const VendaItemComplementoItemDto& copia = comBorda.vendaItemComplementoItems[0];
    EXPECT_NE(copia.base.id, origem.vendaItens[0].vendaItemComplementoItems[0].base.id);
    EXPECT_EQ(copia.idVendaItem, comBorda.base.id);
    EXPECT_EQ(copia.descricao, QStringLiteral("Borda recheada"));

    // The origin keeps its composition, its flavours cancelled, and its own add-on row.
    const VendaDto o = lida(origem);
    EXPECT_FALSE(o.base.dataHoraDeletado);
    ASSERT_EQ(o.composicoes.size(), 1);
    EXPECT_EQ(o.composicoes[0].base.id, pizza.base.id);
    EXPECT_TRUE(o.vendaItens[0].cancelado);
    EXPECT_TRUE(o.vendaItens[1].cancelado);
    EXPECT_FALSE(o.vendaItens[2].cancelado);
    // The origin's add-on row and its copy. A count of 1 would mean that the row had been moved
    // instead of copied.
    EXPECT_EQ(contar(QStringLiteral("venda_item_complemento_item")), 2);
}

TEST_F(VendaTransferenciaServiceTest, RefusalsLeaveTheDatabaseAsItWas)
{
    const VendaDto origem = abrir(QStringLiteral("m5"), {itemCom(QStringLiteral("p"), 5), itemCom(QStringLiteral("q"), 1)});
    const VendaDto alvo = abrir(QStringLiteral("m9"), {itemCom(QStringLiteral("q"), 1)}, false);
    // A picture of the database that each refusal must leave unchanged.
    const QString antes = retrato();
    const int proximo = VendaRepositoryLocal().getProximoCodigoVenda();
    const struct {
        const char* nome;
        // The action runs inside the loop, not while the table is built, so a case that switches
        // the base on affects itself alone.
        std::function<void()> acao;
        QString mensagem;
    } casos[] = {
        {"nothing given", [&] { transferir(Selecao{}, livre(QStringLiteral("m8"), 8)); },
         QStringLiteral("Nenhum item selecionado para a transferência.")},
        {"blocked table", [&] { transferir(selecionar(origem, {1, 0}), livre(QStringLiteral("m8"), 8, true)); },
         QStringLiteral("Não é possível transferir itens para uma mesa bloqueada.")},
        {"more than the item holds", [&] { transferir(selecionar(origem, {6, 0}), ocupada(alvo)); }, kSemMaisQue},
        // The payments would go with the deleted origin and reach no sale.
        {"emptying a paid table into an open one", [&] { transferir(selecionar(origem, {5, 1}), ocupada(alvo)); },
         QStringLiteral("Não é possível transferir todos os itens de um atendimento com pagamento para um atendimento já aberto.")},
        {"centralised base without the sale contract",
         [&] {
             // The base is installed directly here, without ativarBase. The transfer has to stop
             // before it calls the server, which the request count of 0 further down confirms.
             BaseCentralizadaContext::install(std::make_shared<BaseAtiva>());
             transferir(selecionar(origem, {1, 0}), ocupada(alvo));
         },
         QStringLiteral("A base centralizada está ativa, mas o envio de vendas a ela não está disponível.")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(erro(c.acao), c.mensagem);
        EXPECT_EQ(retrato(), antes);
        // Switches the base off again after each case; otherwise it would stay active for the
        // transfer at the end of the test.
        BaseCentralizadaContext::install(nullptr);
    }
    EXPECT_EQ(servidor.requestCount(), 0u);
    // A refused transfer must not use up a sale number.
    EXPECT_EQ(VendaRepositoryLocal().getProximoCodigoVenda(), proximo);

    // Only the stores with a quantity count; a store of the whole quantity cancels the item.
    transferir(selecionar(origem, {0, 1}), ocupada(alvo));
    // The choice was {0, 1}: p has a store with quantity 0 and is left alone, while q is moved
    // whole. The paid origin is accepted this time because p remains in it.
    const VendaDto o = lida(origem);
    EXPECT_FALSE(o.vendaItens[0].cancelado);
    EXPECT_TRUE(o.vendaItens[1].cancelado);
    // The cancelled item also gets a deletion date, yet it is still listed when the sale is read.
    EXPECT_TRUE(o.vendaItens[1].base.dataHoraDeletado);
    EXPECT_EQ(registros(), 1u);
}

TEST_F(VendaTransferenciaServiceTest, TheCentralisedBaseAcceptsBothSalesFirstAndItsAnswerIsStored)
{
    // Opened before the base was switched on.
    const VendaDto origem = abrir(QStringLiteral("m5"), {itemCom(QStringLiteral("p"), 5), itemCom(QStringLiteral("q"), 1)});
    ativarBase();

    const Selecao s = selecionar(origem, {2, 0});
    VendaTransferenciaPreparada p = servico->preparar(s.stores, livre(QStringLiteral("m8"), 8));
    const QString idOrigem = *origem.base.id;
    const QString idNova = *p.transferencia.vendaDestino.base.id;
    // The notes in the answer differ from anything that was sent. Finding them in the database
    // afterwards proves that the server's version of the sales was stored and not the local one.
    const Json resposta{{"data",
                         {{"vendaOrigem", {{"id", idOrigem.toStdString()}, {"observacao", "origem no servidor"}}},
                          {"vendaDestino", {{"id", idNova.toStdString()}, {"observacao", "destino no servidor"}}}}}};
    const std::string caminho = "/api/v1/vendaTransferencia";
    servidor.answer("POST", caminho, ScriptedAnswer(200, resposta.dump()));
    const int proximo = VendaRepositoryLocal().getProximoCodigoVenda();
    servico->salvar(p);

    // Both sales travel in one request, so the server can accept or refuse them together.
    ASSERT_EQ(servidor.requestCount(), 1u);
    const auto pedido = servidor.lastRequest();
    EXPECT_EQ(pedido.path, caminho);
    const Json corpo = Json::parse(pedido.body);
    EXPECT_EQ(corpo["vendaOrigem"]["id"], idOrigem.toStdString());
    EXPECT_EQ(corpo["vendaDestino"]["id"], idNova.toStdString());
    // The new sale goes out with the default device id of the centralised base.
    EXPECT_EQ(corpo["vendaDestino"]["idDispositivo"], BaseCentralizadaContext::kIdDispositivoPadrao.toStdString());
    // The number of the new sale went with it.
    EXPECT_EQ(contrato->enviadas.at(idNova).codigoVenda, proximo);

    EXPECT_EQ(lida(origem).observacao, QStringLiteral("origem no servidor"));
    EXPECT_EQ(vendas->getById(idNova)->observacao, QStringLiteral("destino no servidor"));
    // The answer contains no sale number, so the number handed out locally must survive the merge
    // with it.
    EXPECT_EQ(vendas->getById(idNova)->codigoVenda, proximo);
    EXPECT_EQ(registros(), 1u);
}

TEST_F(VendaTransferenciaServiceTest, AFailingServerWritesNothingAndGivesTheSaleNumberBack)
{
    const VendaDto origem = abrir(QStringLiteral("m5"), {itemCom(QStringLiteral("p"), 5), itemCom(QStringLiteral("q"), 1)});
    ativarBase();
    // Taken after the sales are opened and the base is on, so what differs later can only come
    // from the failed transfers.
    const QString antes = retrato();
    const int proximo = VendaRepositoryLocal().getProximoCodigoVenda();
    const struct {
        const char* nome;
        std::optional<ScriptedAnswer> resposta;  // none: the port refuses
        QString mensagem;                        // empty: any error
    } casos[] = {
        {"one sale missing", ScriptedAnswer(200, R"({"data":{"vendaOrigem":{"id":"x"}}})"), QStringLiteral("Houve um erro ao retornar os dados da nuvem.")},
        {"empty answer", ScriptedAnswer(204, ""), QStringLiteral("Houve um erro ao retornar os dados da nuvem.")},
        {"server error", ScriptedAnswer(500, R"({"message":"falhou"})"), QString()},
        {"refused port", std::nullopt, QString()},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case has its own server, which lives until the end of the round, and the
        // environment variable is pointed at it before the transfer starts.
        test_support::FakeHttpServer s;
        if (c.resposta) {
            s.setDefault(*c.resposta);
            qputenv("BASE_CENTRALIZADA_API_URL", QByteArray::fromStdString(s.baseUrl() + "/api/"));
        } else {
            // Nothing listens on this port, so the connection itself fails and there is no answer
            // to read.
            qputenv("BASE_CENTRALIZADA_API_URL", QByteArray::fromStdString("http://127.0.0.1:" + std::to_string(api_test::closedPort()) + "/api/"));
        }
        const QString m = erro([&] { transferir(selecionar(origem, {2, 0}), livre(QStringLiteral("m8"), 8)); });
        EXPECT_FALSE(m.isEmpty());
        // A fixed text is demanded where the answer arrives but lacks a sale. For the other
        // failures any error will do.
        if (!c.mensagem.isEmpty()) EXPECT_EQ(m, c.mensagem);
        EXPECT_EQ(retrato(), antes);
        // The number handed out for the request is free again.
        EXPECT_EQ(vendas->reservarCodigoVenda(VendaRepositoryLocal().codigoDispositivo()), proximo);
        // The check above reserved the number for real. Without giving it back, the next round
        // would be handed a higher one and fail.
        vendas->liberarCodigoVenda(VendaRepositoryLocal().codigoDispositivo(), proximo);
    }
}

// The server says yes and the local write then fails. The two sides now disagree, so the ids of
// both sales must be found in the log, the one place left to trace them.
TEST_F(VendaTransferenciaServiceTest, ALocalFailureAfterTheServerAcceptedIsLoggedWithBothSales)
{
    const VendaDto origem = abrir(QStringLiteral("m5"), {itemCom(QStringLiteral("p"), 5), itemCom(QStringLiteral("q"), 1)});
    const VendaDto alvo = abrir(QStringLiteral("m9"), {itemCom(QStringLiteral("q"), 1)}, false);
    ativarBase();
    const QString antes = retrato();
    // The server's destination names a product this database does not have.
    const Json resposta{{"vendaOrigem", {{"id", origem.base.id->toStdString()}}},
                        {"vendaDestino", {{"id", alvo.base.id->toStdString()}, {"produtoInexistente", true}}}};
    // This answer serves any request, so no path has to be scripted.
    servidor.setDefault(ScriptedAnswer(200, resposta.dump()));
    EXPECT_FALSE(erro([&] { transferir(selecionar(origem, {2, 0}), ocupada(alvo)); }).isEmpty());
    // The local write is all or nothing: neither of the two sales may show a trace of it.
    EXPECT_EQ(retrato(), antes);
    const QString log = logDeErros();
    EXPECT_TRUE(log.contains(*origem.base.id)) << log.toStdString();
    EXPECT_TRUE(log.contains(*alvo.base.id));
}

TEST_F(VendaTransferenciaServiceTest, TheAsyncCallPreparesOnTheCallerAndStoresOffIt)
{
    // Opened without a payment, because the whole sale goes to an occupied table and a paid one
    // would be refused.
    const VendaDto origem = abrir(QStringLiteral("m5"), {itemCom(QStringLiteral("p"), 5)}, false);
    const VendaDto alvo = abrir(QStringLiteral("m9"), {itemCom(QStringLiteral("q"), 1)}, false);
    // The coroutine receives a copy of this selection, but the copy points at the same stores. A
    // change the service makes to a store is therefore visible here at the end.
    const Selecao s = selecionar(origem, {5});
    bool feito = false;
    std::exception_ptr falha;
    // The lambda captures nothing and takes what it needs as parameters. Parameters live in the
    // coroutine's frame, whereas captures would be gone with the temporary lambda at the first
    // suspension. The references point at variables of the test, which outlive the wait.
    auto t = [](VendaTransferenciaService& sv, Selecao sel, MesaComandaDto d, bool& ok, std::exception_ptr& e) -> QCoro::Task<void> {
        try {
            co_await sv.transferirItens(sel.stores, d);
            ok = true;
        } catch (...) {
            e = std::current_exception();
        }
    }(*servico, s, ocupada(alvo), feito, falha);
    // qWait keeps the event loop running so that the coroutine can resume. The loop gives up after
    // 2500 rounds of 2 ms, about 5 seconds, and a timeout then shows as feito still false with no
    // exception.
    for (int i = 0; i < 2500 && !feito && !falha; ++i) QTest::qWait(2);
    ASSERT_FALSE(falha);
    ASSERT_TRUE(feito);
    EXPECT_TRUE(lida(origem).base.dataHoraDeletado);
    // The item table 9 already had plus the one moved whole.
    EXPECT_EQ(vendas->getById(*alvo.base.id)->vendaItens.size(), 2);
    // The store now names the item it became.
    EXPECT_EQ(s.stores[0]->idVendaItem.peek(), movido(*vendas->getById(*alvo.base.id)).base.id);
}

}  // namespace
