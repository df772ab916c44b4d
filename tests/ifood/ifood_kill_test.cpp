/*
 * Runs a separate child program against a fake marketplace, kills it at random moments, and then
 * checks what it left in the SQLite database and at the fake. The child gets the fake's address
 * and an optional mode word, so one executable serves the token, order, polling and catalogue
 * tests. It works in workDir(), and the tests close their own database handle before starting it
 * and again before checking. Progress is read from the lines the child prints or from the requests
 * the fake has counted, so a kill lands while work is under way. The catalogue tests end with an
 * unkilled push made in this process, which must repair whatever the kills interrupted.
 */
#include <set>
#include <QProcess>
#include <QRandomGenerator>

#include "fake_ifood_catalogo.h"
#include "modules/integracoes/delivery/submodules/ifood/catalogo/sincronizacao_ifood_service.h"
#include "modules/integracoes/delivery/submodules/ifood/repositories/sincronizacao_ifood_repository_local.h"
#include "modules/produto/repositories/prod_grupo_repository_local.h"
#include "modules/produto/services/prod_foto_service.h"
#include "modules/produto/services/prod_grupo_service.h"
#include "modules/produto/services/produto_service.h"
#include "pedidos_ifood_fixture.h"

namespace {

using IFoodKillTest = IFoodFixture;

// Killed between the token answer and its storing, or inside it, the row holds the old pair or
// the new one, never one token of each.
TEST_F(IFoodKillTest, AChildKilledWhileRenewingLeavesAWholePair)
{
    // Each round dereferences service->getFirst() without a check, so the configuration row has to
    // be there before the loop starts.
    linhaConectada();
    SQFLiteHelper::closeDb();
    for (int rodada = 0; rodada < 6; ++rodada) {
        SCOPED_TRACE(rodada);
        // Killed after the answer and before the write, the row keeps the old pair, whose refresh
        // token the marketplace voided by rotating it: the store signs in again.
        {
            ConfiguracaoIFoodDto row = *service->getFirst();
            // If the last kill came after the new pair was written, the row's refresh token is
            // still valid and nothing is replaced. The replacement pair is issued by the fake,
            // because the check at the end of the round accepts only pairs listed in
            // paresEmitidos().
            if (!fake->refreshTokenValido(row.refreshToken->toStdString())) {
                const auto par = fake->emitirTokens();
                service->updateToken(QString::fromStdString(par.accessToken), QString::fromStdString(par.refreshToken));
            }
            // Reading the row used the database in this process, so the handle is closed again
            // before the child starts working on the same data.
            SQFLiteHelper::closeDb();
        }
        QProcess filho;
        filho.setWorkingDirectory(workDir());
        // With the address as its only argument the child does nothing but renew tokens; the other
        // tests add a second argument to choose another job.
        filho.start(QStringLiteral(IFOOD_KILL_CHILD), {QString::fromStdString(fake->baseUrl())});
        ASSERT_TRUE(filho.waitForStarted(10000));
        // Some renewals, then a kill at a random moment of the next one.
        int renovados = 0;
        // Rounds 0 to 5 wait for 2 to 7 renewals, so the kills fall at different depths of the
        // child's run.
        const int alvo = 2 + rodada;
        // waitForReadyRead() returns false after 20 seconds of silence or once the child has
        // ended, so a stuck child cannot hold the test. One wake-up may bring several lines, hence
        // the inner loop; canReadLine() leaves a half-written line in the buffer until the rest
        // arrives.
        while (renovados < alvo && filho.waitForReadyRead(20000))
            while (filho.canReadLine()) {
                const QByteArray linha = filho.readLine();
                // A FALHA line ends the test here. The QProcess destructor then kills the child,
                // so no process is left behind by the early return.
                ASSERT_FALSE(linha.startsWith("FALHA")) << linha.toStdString();
                renovados += linha.startsWith("RENOVADO");
            }
        // The delay is 0 to 2999 microseconds, short enough to land inside the renewal that
        // follows the last line read, and different in each run.
        QThread::usleep(QRandomGenerator::global()->bounded(3000));
        // kill() gives the child no chance to roll back or close its database, which is the point
        // of the test: what remains is what SQLite itself can recover. Waiting for the exit
        // matters too, since the child's file locks must be gone before the database is opened
        // here.
        filho.kill();
        filho.waitForFinished(10000);

        SQFLiteHelper::closeDb();
        EXPECT_EQ(db().scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        const std::optional<ConfiguracaoIFoodDto> row = service->getFirst();
        ASSERT_TRUE(row);
        // Both tokens have to match the same issued pair. An access token from the third pair
        // beside a refresh token from the fourth matches neither entry and leaves this false, as
        // does a row in which one of the tokens is missing.
        bool inteiro = false;
        for (const auto& par : fake->paresEmitidos())
            inteiro = inteiro || (row->accessToken == QString::fromStdString(par.accessToken) &&
                                  row->refreshToken == QString::fromStdString(par.refreshToken));
        EXPECT_TRUE(inteiro) << "the stored tokens are not one pair";
        SQFLiteHelper::closeDb();
    }
}

using PedidosKillTest = PedidosIFoodFixture;

// Killed anywhere while it imports, retries and opens orders, the child leaves each sale whole
// (item, add-ons, payment) or absent, and never a sale beside a live error row of its order.
TEST_F(PedidosKillTest, AChildKilledWhileImportingLeavesWholeSalesAndNoSaleBesideItsErrorRow)
{
    // All 400 orders exist before the first child starts. The rounds wait for at most five sales,
    // so plenty of orders are still to be imported when the kill comes.
    for (int k = 0; k < 400; ++k) fake->addPedido("k-" + std::to_string(k), pedidoBase("k-" + std::to_string(k)).dump());
    SQFLiteHelper::closeDb();
    for (int rodada = 0; rodada < 5; ++rodada) {
        SCOPED_TRACE(rodada);
        QProcess filho;
        filho.setWorkingDirectory(workDir());
        filho.start(QStringLiteral(IFOOD_KILL_CHILD), {QString::fromStdString(fake->baseUrl()), QStringLiteral("pedidos")});
        ASSERT_TRUE(filho.waitForStarted(10000));
        int vendidas = 0;
        const int alvo = 1 + rodada;
        while (vendidas < alvo && filho.waitForReadyRead(20000))
            while (filho.canReadLine()) {
                const QByteArray linha = filho.readLine();
                ASSERT_FALSE(linha.startsWith("FALHA")) << linha.toStdString();
                vendidas += linha.startsWith("VENDA");
            }
        // Up to 20 milliseconds here, longer than in the token test, so that the kill can fall in
        // different stages of the following orders.
        QThread::usleep(QRandomGenerator::global()->bounded(20000));
        filho.kill();
        filho.waitForFinished(10000);

        SQFLiteHelper::closeDb();
        EXPECT_EQ(db().scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        // Each sale the child announced with a VENDA line must have survived the kill. There may
        // be more, because the child goes on importing during the delay. The check also fails if
        // the child fell silent before reaching alvo.
        EXPECT_GE(vendasVivas(), alvo);
        // Counts the live sales that are not whole: pedidoBase() orders must give exactly one
        // item, three add-ons and one payment. Counting in subqueries also catches a sale with no
        // item at all (0 <> 1), which a plain join would drop from the result.
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM venda v WHERE v.data_hora_deletado IS NULL AND ("
                                        "(SELECT COUNT(*) FROM venda_item i WHERE i.id_venda = v.id_venda) <> 1 OR "
                                        "(SELECT COUNT(*) FROM venda_item_complemento_item c JOIN venda_item i ON i.id_venda_item = c.id_venda_item "
                                        "WHERE i.id_venda = v.id_venda) <> 3 OR "
                                        "(SELECT COUNT(*) FROM venda_forma_pagamento p WHERE p.id_venda = v.id_venda) <> 1)")),
                  0);
        // An order is either sold or listed as failed, so no live error row may carry the
        // marketplace id of a live sale. Rows with a deletion time are ignored on both sides.
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM venda v JOIN integracoes_pedido_error e ON e.id_pedido = v.delivery_ifood_id "
                                        "WHERE v.data_hora_deletado IS NULL AND e.data_hora_deletado IS NULL")),
                  0);
        // The child starts again from "k-0": the orders it already has are removed first.
        db().execute(QStringLiteral("DELETE FROM venda_item_complemento_item"));
        // Add-ons point to items, and items and payments to sales, so the rows go from the leaves
        // up to venda. There is no WHERE, so sales already marked as deleted go as well.
        db().execute(QStringLiteral("DELETE FROM venda_item"));
        db().execute(QStringLiteral("DELETE FROM venda_forma_pagamento"));
        db().execute(QStringLiteral("DELETE FROM venda"));
        db().execute(QStringLiteral("DELETE FROM integracoes_pedido_error"));
        SQFLiteHelper::closeDb();
    }
}

// A poller killed at random moments (after an order's fetch, after its sale's commit, during the
// acknowledgement) and started again: each placed order is one live sale, every event is
// acknowledged, no error row; with automatic acceptance every sale ends confirmed, also one
// killed between its save and its confirmation.
TEST_F(PedidosKillTest, APollerKilledAnywhereTakesEachOrderOnce)
{
    for (const bool aceitar : {false, true}) {
        SCOPED_TRACE(aceitar);
        config.aceitarPedidoAutomaticamente = aceitar;
        // The child learns about automatic acceptance only from the stored row, since its
        // arguments carry just the address and the mode. The setting must therefore be saved
        // before the handle is closed and the child started.
        config = service->saveOrUpdate(config);
        SQFLiteHelper::closeDb();
        std::vector<std::pair<std::string, std::string>> colocados;  // order, event
        // Runs one poller until it has reported the given number of polls, waits a random time up
        // to atrasoMaximoUs and kills it. With polls at 0 the reading loop is skipped and only the
        // delay decides where the kill falls; with a delay of 0 the kill follows the last reported
        // poll at once. ASSERT_TRUE needs a function returning void, so the lambda returns
        // nothing.
        auto rodar = [&](int polls, int atrasoMaximoUs) {
            QProcess filho;
            filho.setWorkingDirectory(workDir());
            filho.start(QStringLiteral(IFOOD_KILL_CHILD), {QString::fromStdString(fake->baseUrl()), QStringLiteral("polling")});
            ASSERT_TRUE(filho.waitForStarted(10000));
            int feitos = 0;
            while (feitos < polls && filho.waitForReadyRead(20000))
                while (filho.canReadLine()) feitos += filho.readLine().startsWith("POLL");
            if (atrasoMaximoUs > 0) QThread::usleep(QRandomGenerator::global()->bounded(atrasoMaximoUs));
            filho.kill();
            filho.waitForFinished(10000);
        };
        // Four rounds of three orders make 12 orders for each setting. The upper limit of the
        // delay grows from 150 to 450 milliseconds, and orders a killed poller did not finish are
        // still there for the next one.
        for (int rodada = 0; rodada < 4; ++rodada) {
            for (int i = 0; i < 3; ++i) {
                // The setting is part of the id because both passes use the same database and
                // fake: with acceptance on, round 2, order 1 gives "q-1-2-1", which cannot clash
                // with "q-0-2-1".
                const std::string id = "q-" + std::to_string(aceitar) + "-" + std::to_string(rodada) + "-" + std::to_string(i);
                colocados.push_back({id, fake->fazerPedido(id, pedidoBase(id).dump())});
            }
            // Killed inside its first poll, at a random point of it.
            rodar(0, 150000 + 100000 * rodada);
        }
        // Started again for two whole polls.
        rodar(2, 0);
        SQFLiteHelper::closeDb();
        EXPECT_EQ(db().scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        for (const auto& [id, ev] : colocados) {
            // Exactly one live sale: 0 would mean that the order was lost by a kill, 2 that a
            // restarted poller took it again.
            EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM venda WHERE delivery_ifood_id = ? AND data_hora_deletado IS NULL"),
                             {QString::fromStdString(id)}),
                      1)
                << id;
            // At least one and not exactly one, because a poller killed during the acknowledgement
            // may send it again after the restart.
            EXPECT_GE(fake->acks(ev), 1u) << id;
            if (aceitar) {
                // The confirmation has to show on both sides, at the fake and in the status of the
                // local sale. A kill between the two steps must not leave them different once the
                // last run is over.
                EXPECT_EQ(fake->estadoPedido(id), "CONFIRMED") << id;
                EXPECT_EQ(vendas->getByIdIFood(QString::fromStdString(id))->delivery->status, EnumDeliveryPedidoStatus::aberto) << id;
            }
        }
        // None of the orders' events waits (the confirmations' own events are not asked for).
        const std::vector<std::string> pendentes = fake->eventosPendentes();
        for (const auto& [id, ev] : colocados) EXPECT_EQ(std::count(pendentes.begin(), pendentes.end(), ev), 0) << id;
        EXPECT_EQ(errosVivos(), 0);
        SQFLiteHelper::closeDb();
    }
}

}  // namespace

namespace {

using CatalogoKillTest = PedidosIFoodFixture;

// A push of 200 queued products killed at random moments, then pushed again to the end: the
// queue empties, every product keeps its marketplace id and exists there once, but for the one
// product whose create answer may have come just before a kill and before its id was written.
TEST_F(CatalogoKillTest, APushKilledAnywhereAndPushedAgainCreatesEachProductOnce)
{
    test_support::FakeCatalogoIFood catalogo(*fake);
    catalogo.addCatalogo("m-1", "cat-1");
    config.catalogId = QStringLiteral("cat-1");
    config = service->saveOrUpdate(config);
    const QString agora = DbTime::nowText();
    db().execute(QStringLiteral("INSERT INTO prod_grupo (id_prod_grupo, data_hora_criado, descricao) VALUES ('gk', ?, 'BEBIDAS')"), {agora});
    db().execute(QStringLiteral("INSERT INTO prod_subgrupo (id_prod_subgrupo, data_hora_criado, id_prod_grupo, descricao) VALUES ('sk', ?, 'gk', 'LATAS')"),
                 {agora});
    // Empties the queue of whatever the fixture and the two inserts above may have put there, so
    // that the count after the loop is exactly the 200 products.
    db().execute(QStringLiteral("DELETE FROM sincronizacao_ifood"));
    constexpr int kProdutos = 200;
    for (int i = 0; i < kProdutos; ++i) {
        // The number is padded to three digits, so product 7 is "k007". The check at the end looks
        // for the same number in the external code "Pk007".
        const QString id = QStringLiteral("k%1").arg(i, 3, 10, QLatin1Char('0'));
        produto(id, QStringLiteral("Lata %1").arg(i), 5);
        db().execute(QStringLiteral("UPDATE produto SET id_prod_grupo = 'gk', id_prod_subgrupo = 'sk', vendido_no_ifood = 1, "
                                    "data_hora_ultima_alteracao = ? WHERE id_produto = ?"),
                     {DbTime::nowText(), id});
    }
    ASSERT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM sincronizacao_ifood")).toInt(), kProdutos) << "the triggers queue each product";
    SQFLiteHelper::closeDb();

    const std::string criar = "/catalog/v2.0/merchants/m-1/products";
    constexpr int kMortes = 3;
    for (int rodada = 0; rodada < kMortes; ++rodada) {
        SCOPED_TRACE(rodada);
        QProcess filho;
        filho.setWorkingDirectory(workDir());
        filho.start(QStringLiteral(IFOOD_KILL_CHILD), {QString::fromStdString(fake->baseUrl()), QStringLiteral("catalogo")});
        ASSERT_TRUE(filho.waitForStarted(10000));
        // Killed after a random number of further product creations.
        const size_t alvo = fake->contar("POST", criar) + 1 + QRandomGenerator::global()->bounded(40);
        // The target is 1 to 40 creations beyond those already counted, so three rounds aim at no
        // more than 120 of the 200 products and leave work for the final push. A child that ends
        // by itself also ends the wait, without using up the 20 seconds.
        ASSERT_TRUE(waitUntil([&] { return fake->contar("POST", criar) >= alvo || filho.state() == QProcess::NotRunning; }, 20000));
        QThread::usleep(QRandomGenerator::global()->bounded(3000));
        filho.kill();
        filho.waitForFinished(10000);
        // The output was not read while the child ran, so it is searched in one go after the exit.
        EXPECT_FALSE(filho.readAllStandardOutput().contains("FALHA"));
    }

    SQFLiteHelper::closeDb();
    EXPECT_EQ(db().scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    // If the queue were already empty, the push below would have nothing to repair and the test
    // would prove nothing about starting again.
    EXPECT_GT(db().scalar(QStringLiteral("SELECT COUNT(*) FROM sincronizacao_ifood")).toInt(), 0) << "the kills came before the end";
    // The last push is made by a service built here over the same database and fake, with no kill.
    // It has to work from the stored rows alone, as a restarted program would, because nothing
    // from the children's memory is left.
    SincronizacaoIFoodService::Dependencias d;
    d.configuracao = service;
    d.fila = std::make_shared<SincronizacaoIFoodRepositoryLocal>();
    d.grupos = std::make_shared<ProdGrupoService>(std::make_shared<ProdGrupoRepositoryLocal>());
    auto produtos = std::make_shared<ProdutoRepositoryLocal>();
    d.produtos = produtos;
    d.produtoService = std::make_shared<ProdutoService>(produtos);
    d.complementos = std::make_shared<ProdComplementoRepositoryLocal>();
    d.fotos = std::make_shared<ProdFotoService>(std::make_shared<ProdFotoRepositoryLocal>());
    SincronizacaoIFoodService(std::move(d)).sincronizar();

    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM sincronizacao_ifood")).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM produto WHERE id_prod_subgrupo = 'sk' AND "
                                         "(id_produto_ifood IS NULL OR id_produto_ifood = '')")).toInt(),
              0);
    std::map<std::string, int> porCodigo;
    // Grouped by external code and not by marketplace id: a product created twice has two ids
    // there but a single code, so the repetition shows up as a count of 2.
    for (const auto& [id, p] : catalogo.produtos("m-1")) ++porCodigo[p.externalCode];
    int repetidos = 0;
    for (int i = 0; i < kProdutos; ++i) {
        // A code the marketplace lacks yields 0 from the map and fails the next check. A product
        // present twice adds 1 to repetidos, so with three kills the 200 products may appear as at
        // most 203 entries.
        const int n = porCodigo[QStringLiteral("Pk%1").arg(i, 3, 10, QLatin1Char('0')).toStdString()];
        EXPECT_GE(n, 1) << i;
        repetidos += n - 1;
    }
    EXPECT_LE(repetidos, kMortes) << "only a kill between a create answer and its id's write repeats a product";
    // Each stored id is one the marketplace has, and the category was made once.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(DISTINCT id_produto_ifood) FROM produto WHERE id_prod_subgrupo = 'sk'")).toInt(), kProdutos);
    EXPECT_EQ(catalogo.categorias("m-1").size(), 1u);
}

// Thirty multi-flavour subgroups pushed as pizzas, the push killed after random pizza writes, then
// pushed again to the end: the queue empties, each subgroup keeps its seven ids (one pizza the
// marketplace has), and at most one pizza per kill is written twice.
TEST_F(CatalogoKillTest, APizzaPushKilledAnywhereAndPushedAgainKeepsOnePizzaPerSubgroup)
{
    test_support::FakeCatalogoIFood catalogo(*fake);
    catalogo.addCatalogo("m-1", "cat-1");
    config.catalogId = QStringLiteral("cat-1");
    config = service->saveOrUpdate(config);
    const QString agora = DbTime::nowText();
    db().execute(QStringLiteral("INSERT INTO prod_grupo (id_prod_grupo, data_hora_criado, descricao) VALUES ('gp', ?, 'PIZZAS')"), {agora});
    constexpr int kSubgrupos = 30;
    for (int i = 0; i < kSubgrupos; ++i) {
        // The two-digit number ties one subgroup's rows together: for i = 4 they are sp04, pz04,
        // gm04, gb04, im04, ib04 and fz04.
        const QString n = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        const QString sub = QStringLiteral("sp") + n, pz = QStringLiteral("pz") + n;
        db().execute(QStringLiteral("INSERT INTO prod_subgrupo (id_prod_subgrupo, data_hora_criado, id_prod_grupo, descricao) VALUES (?, ?, 'gp', ?)"),
                     {sub, agora, QStringLiteral("PIZZAS ") + n});
        db().execute(QStringLiteral("INSERT INTO prod_complemento (id_prod_complemento, data_hora_criado, nome, limite_minimo, limite_maximo, "
                                    "id_prod_subgrupo, tipo_complemento) VALUES (?, ?, 'Massas', 0, 1, ?, 2), (?, ?, 'Bordas', 0, 1, ?, 3)"),
                     {QStringLiteral("gm") + n, agora, sub, QStringLiteral("gb") + n, agora, sub});
        db().execute(QStringLiteral("INSERT INTO prod_complemento_item (id_prod_complemento_item, data_hora_criado, descricao, preco, "
                                    "id_prod_complemento) VALUES (?, ?, 'Fina', 0, ?), (?, ?, 'Catupiry', 5, ?)"),
                     {QStringLiteral("im") + n, agora, QStringLiteral("gm") + n, QStringLiteral("ib") + n, agora, QStringLiteral("gb") + n});
        // The product is the multi-flavour kind, and its single flavour is the composition row
        // inserted next. That row names 'calabresa', which this test does not create, so it relies
        // on the fixture's product.
        produto(pz, QStringLiteral("Pizza ") + n, 0, EnumTipoProdutoComposicao::multissabor);
        db().execute(QStringLiteral("INSERT INTO prod_composicao_item (id_prod_composicao_item, data_hora_criado, id_produto_composto, "
                                    "id_produto_item, qtd) VALUES (?, ?, ?, 'calabresa', 1)"),
                     {QStringLiteral("fz") + n, agora, pz});
        db().execute(QStringLiteral("UPDATE produto SET id_prod_grupo = 'gp', id_prod_subgrupo = ?, limite_sabores = 1 WHERE id_produto = ?"),
                     {sub, pz});
    }
    // Emptied after the pizzas are built but before they are marked as sold on the marketplace, so
    // the single UPDATE below is what fills the queue.
    db().execute(QStringLiteral("DELETE FROM sincronizacao_ifood"));
    db().execute(QStringLiteral("UPDATE produto SET vendido_no_ifood = 1, data_hora_ultima_alteracao = ? WHERE id_prod_grupo = 'gp'"),
                 {DbTime::nowText()});
    // Only the prod_subgrupo entries are counted: the pizza is pushed per subgroup, and the UPDATE
    // may queue other entities too.
    ASSERT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM sincronizacao_ifood WHERE nome_entidade = 'prod_subgrupo'")).toInt(), kSubgrupos)
        << "the triggers queue each subgroup";
    SQFLiteHelper::closeDb();

    const std::string pizza = "/catalog/v2.0/merchants/m-1/items";
    constexpr int kMortes = 3;
    for (int rodada = 0; rodada < kMortes; ++rodada) {
        SCOPED_TRACE(rodada);
        QProcess filho;
        filho.setWorkingDirectory(workDir());
        filho.start(QStringLiteral(IFOOD_KILL_CHILD), {QString::fromStdString(fake->baseUrl()), QStringLiteral("catalogo")});
        ASSERT_TRUE(filho.waitForStarted(10000));
        // Aims at 1 to 6 further pizza writes, so three rounds target at most 18 of the 30
        // subgroups and the queue still has entries after the last kill.
        const size_t alvo = fake->contar("PUT", pizza) + 1 + QRandomGenerator::global()->bounded(6);
        ASSERT_TRUE(waitUntil([&] { return fake->contar("PUT", pizza) >= alvo || filho.state() == QProcess::NotRunning; }, 20000));
        QThread::usleep(QRandomGenerator::global()->bounded(3000));
        filho.kill();
        filho.waitForFinished(10000);
        EXPECT_FALSE(filho.readAllStandardOutput().contains("FALHA"));
    }

    SQFLiteHelper::closeDb();
    EXPECT_EQ(db().scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    EXPECT_GT(db().scalar(QStringLiteral("SELECT COUNT(*) FROM sincronizacao_ifood")).toInt(), 0) << "the kills came before the end";
    SincronizacaoIFoodService::Dependencias d;
    d.configuracao = service;
    d.fila = std::make_shared<SincronizacaoIFoodRepositoryLocal>();
    d.grupos = std::make_shared<ProdGrupoService>(std::make_shared<ProdGrupoRepositoryLocal>());
    auto produtos = std::make_shared<ProdutoRepositoryLocal>();
    d.produtos = produtos;
    d.produtoService = std::make_shared<ProdutoService>(produtos);
    d.complementos = std::make_shared<ProdComplementoRepositoryLocal>();
    d.fotos = std::make_shared<ProdFotoService>(std::make_shared<ProdFotoRepositoryLocal>());
    SincronizacaoIFoodService(std::move(d)).sincronizar();

    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM sincronizacao_ifood")).toInt(), 0);
    const auto pizzas = catalogo.pizzas("m-1");
    // Between 30 and 33 pizzas: one for each subgroup, plus at most one for each kill that came
    // after the marketplace's answer and before the ids were stored.
    EXPECT_GE(pizzas.size(), static_cast<size_t>(kSubgrupos));
    EXPECT_LE(pizzas.size(), static_cast<size_t>(kSubgrupos + kMortes)) << "only a kill between a pizza's answer and its ids' write repeats it";
    const auto linhas = db().query(QStringLiteral("SELECT id_item_pizza_ifood, id_item_product_pizza_ifood, id_prod_subgrupo_ifood, "
                                                   "id_grupo_opcoes_tamanhos_pizza_ifood, id_grupo_opcoes_massas_pizza_ifood, "
                                                   "id_grupo_opcoes_bordas_pizza_ifood, id_grupo_opcoes_sabores_pizza_ifood FROM prod_subgrupo "
                                                   "WHERE id_prod_grupo = 'gp'"));
    ASSERT_EQ(linhas.size(), static_cast<size_t>(kSubgrupos));
    std::set<QString> itens;
    for (const auto& l : linhas) {
        // A NULL column and an empty text both turn into an empty string, so this one check covers
        // all seven ids, and the column's name is printed when it fails.
        for (int c = 0; c < l.columns().size(); ++c) EXPECT_FALSE(l.value(c).toString().isEmpty()) << l.columns()[c].toStdString();
        const QString item = l.text(u"id_item_pizza_ifood");
        EXPECT_TRUE(pizzas.count(item.toStdString())) << item.toStdString();
        itens.insert(item);
    }
    // The set drops duplicates, so two subgroups holding the same pizza id would leave fewer than
    // 30 entries.
    EXPECT_EQ(itens.size(), static_cast<size_t>(kSubgrupos));
}

}  // namespace
