/*
 * Runs the iFood catalogue push with the centralised base active and compares the two places an id
 * must reach: the local tables and the base's JSON copies. The first fixture wires the push
 * service by hand and calls it directly, which lets a test make the base fail in the middle. The
 * second goes through the menu page of the running application, where the save sends a patch to
 * the base before the push starts. In both, the catalogue is published first and the base
 * activated after it, so an id found in the base later was sent there by the code under test. The
 * local queue tells whether a push finished: it is empty after success and keeps its row after a
 * refusal.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include "app_module.h"
#include "base_ifood_fixture.h"
#include "fake_ifood_catalogo.h"
#include "modules/integracoes/delivery/submodules/ifood/cardapio/cardapio_ifood_page.h"
#include "modules/integracoes/delivery/submodules/ifood/catalogo/sincronizacao_ifood_service.h"
#include "modules/integracoes/delivery/submodules/ifood/configuracao/configuracao_ifood_page.h"
#include "modules/integracoes/delivery/submodules/ifood/repositories/sincronizacao_ifood_repository_local.h"
#include "modules/produto/services/prod_complemento_service.h"
#include "modules/produto/services/prod_composicao_item_service.h"
#include "modules/produto/services/prod_foto_service.h"
#include "modules/produto/services/prod_grupo_service.h"
#include "modules/produto/services/produto_service.h"
#include "root_view.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/ui_sound.h"

using test_support::FakeCatalogoIFood;
using test_support::FalhaFake;

namespace {

// The push with the centralised base active: every id iFood gives lands here and in the base,
// through the entity sync services, so another device (or this one after a fresh load) pushes
// the same entities instead of creating them again.
class CatalogoIFoodBaseTest : public BaseIFoodFixture {
protected:
    // The order matters: the parent fixture supplies the database, the fakes and the injector; the
    // catalogue is completed next, then published, and only then is the base activated. The push
    // service comes last because it takes its sync services from the injector.
    void SetUp() override
    {
        BaseIFoodFixture::SetUp();
        catalogo = std::make_unique<FakeCatalogoIFood>(*fake);
        catalogo->addCatalogo("m-1", "cat-1");
        config.catalogId = QStringLiteral("cat-1");
        config = service->saveOrUpdate(config);
        // The ids of the subgroup and the group are read from the fixture's own products, so the
        // tests do not depend on how those rows were named.
        sub = coluna(QStringLiteral("SELECT id_prod_subgrupo FROM produto WHERE id_produto = 'pizza'"));
        grupo = coluna(QStringLiteral("SELECT id_prod_grupo FROM produto WHERE id_produto = 'hamb'"));
        // A pizza with its crust and edge, and the burger, sold on iFood.
        const QString agora = DbTime::nowText();
        // The add-on g-borda, already in the fixture, becomes the pizza's edge, and g-massa is
        // added to the same subgroup as its crust. Both are needed for the pizza's crust and edge
        // groups to get ids.
        db().execute(QStringLiteral("UPDATE prod_complemento SET tipo_complemento = 3 WHERE id_prod_complemento = 'g-borda'"));
        db().execute(QStringLiteral("INSERT INTO prod_complemento (id_prod_complemento, data_hora_criado, nome, limite_minimo, limite_maximo, "
                                    "id_prod_subgrupo, tipo_complemento) VALUES ('g-massa', ?, 'Massas', 0, 1, ?, 2)"),
                     {agora, sub});
        db().execute(QStringLiteral("INSERT INTO prod_complemento_item (id_prod_complemento_item, data_hora_criado, descricao, preco, "
                                    "id_prod_complemento) VALUES ('ci-fina', ?, 'Fina', 0, 'g-massa')"),
                     {agora});
        db().execute(QStringLiteral("UPDATE produto SET vendido_no_ifood = 1, limite_sabores = 2 WHERE id_produto IN ('hamb', 'pizza')"));
        // Published after the changes above, so the base's copies hold the crust, the edge and the
        // flags, but no id from a push yet.
        publicarCatalogo();
        ativarBase();
        // The changes above may have queued rows of their own; with an empty queue each test
        // decides exactly what the push works on.
        db().execute(QStringLiteral("DELETE FROM sincronizacao_ifood"));

        SincronizacaoIFoodService::Dependencias d;
        d.configuracao = service;
        d.fila = fila;
        // The services that send to the base come from the injector, which the parent SetUp has
        // already filled. Without them a service would have nothing to carry its changes to the
        // base.
        d.grupos = std::make_shared<ProdGrupoService>(std::make_shared<ProdGrupoRepositoryLocal>(), injector.get<IGrupoSincService>());
        // One product repository serves the push, the product service and the composition
        // repository.
        auto produtos = std::make_shared<ProdutoRepositoryLocal>();
        d.produtos = produtos;
        d.produtoService = std::make_shared<ProdutoService>(produtos, injector.get<IProdutoSincService>());
        d.complementos = std::make_shared<ProdComplementoRepositoryLocal>();
        d.fotos = std::make_shared<ProdFotoService>(std::make_shared<ProdFotoRepositoryLocal>());
        // Reads d.complementos, so it has to stay below the line that sets it.
        d.complementoService = std::make_shared<ProdComplementoService>(d.complementos, injector.get<IComplementoSincService>());
        d.composicaoService = std::make_shared<ProdComposicaoItemService>(std::make_shared<ProdComposicaoItemRepositoryLocal>(produtos),
                                                                          injector.get<IProdComposicaoItemSincService>());
        // Waits asked for by the push return at once, so a test that goes through them does not
        // slow down.
        d.esperar = [](std::chrono::milliseconds) {};
        push = std::make_shared<SincronizacaoIFoodService>(std::move(d));
    }
    // Queues a row the way the application would, asking the repository first. A row it does not
    // accept is left out without an error.
    void enfileirar(const QString& nome, const QString& id)
    {
        SincronizacaoIFoodDto s;
        s.nomeEntidade = nome;
        s.idEntidade = id;
        if (fila->podeSalvarSincronizacao(s)) fila->save(s);
    }
    // Turns the outcome into text: empty when the push went through, otherwise the message of the
    // AppException. Exceptions of other types are not caught and fail the test.
    QString sincronizar()
    {
        try {
            push->sincronizar();
        } catch (const AppException& e) {
            return e.message();
        }
        return {};
    }
    QString coluna(const QString& sql) { return db().scalar(sql).toString(); }
    // Table and column names cannot be bound as parameters, so they are put into the text and only
    // the id is bound: produto, id_produto_ifood, id_produto and hamb give SELECT id_produto_ifood
    // FROM produto WHERE id_produto = ?. A NULL column reads as an empty string.
    QString local(const QString& tabela, const QString& campo, const QString& chave, const QString& id)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(campo, tabela, chave), {id}).toString();
    }
    // Null, a missing field and a missing record all become an empty string, so "no id in the
    // base" is one comparison with QString().
    static QString texto(const nlohmann::ordered_json& j) { return j.is_string() ? QString::fromStdString(j.get<std::string>()) : QString(); }
    // The base's copy of an add-on item, inside its add-on.
    QString itemNaBase(const QString& complemento, const QString& item) const
    {
        // Add-on items have no record of their own in the base, so the search goes through the
        // add-on's list. When the record or the list is absent, an empty array takes its place and
        // the result is empty.
        const nlohmann::ordered_json itens = naBase("prod_complemento", complemento, "itens");
        for (const auto& i : itens.is_array() ? itens : nlohmann::ordered_json::array())
            if (i.value("id", "") == item.toStdString()) return texto(i.value("idComplementoItemIFood", nlohmann::ordered_json()));
        return {};
    }

    std::unique_ptr<FakeCatalogoIFood> catalogo;
    std::shared_ptr<SincronizacaoIFoodRepositoryLocal> fila = std::make_shared<SincronizacaoIFoodRepositoryLocal>();
    std::shared_ptr<SincronizacaoIFoodService> push;
    QString sub, grupo;
};

TEST_F(CatalogoIFoodBaseTest, EveryIdTheMarketplaceGivesReachesTheBaseAndClearingClearsItThere)
{
    // Only the burger and the pizza's subgroup are queued, yet the category, option groups, items
    // and toppings are checked below: the push has to give ids to what these two depend on as
    // well.
    enfileirar(QStringLiteral("produto"), QStringLiteral("hamb"));
    enfileirar(QStringLiteral("prod_subgrupo"), sub);
    ASSERT_EQ(sincronizar(), QString());
    EXPECT_EQ(fila->count(), 0);

    // Category, product, option groups, option items, the seven pizza ids and the toppings: the
    // base holds what this database holds, and none of it is blank.
    struct Caso {
        // The first three fields find the value in the base's copy and the last three find the
        // same value in the local table.
        std::string entidade;
        QString id;
        std::string campo;
        QString tabela, coluna, chave;
    };
    const std::vector<Caso> casos{
        {"prod_grupo", grupo, "idGrupoIFood", "prod_grupo", "id_prod_grupo_ifood", "id_prod_grupo"},
        {"produto", "hamb", "idProdutoIFood", "produto", "id_produto_ifood", "id_produto"},
        {"prod_complemento", "g-adic", "idComplementoIFood", "prod_complemento", "id_prod_complemento_ifood", "id_prod_complemento"},
        {"prod_complemento", "g-borda", "idComplementoIFood", "prod_complemento", "id_prod_complemento_ifood", "id_prod_complemento"},
        {"prod_composicao_item", "f-cal", "idToppingPizzaIFood", "prod_composicao_item", "id_topping_pizza_ifood", "id_prod_composicao_item"},
        {"prod_composicao_item", "f-por", "idToppingPizzaIFood", "prod_composicao_item", "id_topping_pizza_ifood", "id_prod_composicao_item"},
    };
    for (const Caso& c : casos) {
        // The check for a blank id comes first because two empty strings are equal: without it the
        // comparison would pass even if no id had been given at all.
        const QString aqui = local(c.tabela, c.coluna, c.chave, c.id);
        EXPECT_FALSE(aqui.isEmpty()) << c.entidade << " " << c.id.toStdString();
        EXPECT_EQ(texto(naBase(c.entidade, c.id, c.campo)), aqui) << c.entidade << " " << c.id.toStdString();
    }
    // Items are compared apart from the cases above because their base copy sits inside the
    // add-on's record.
    for (const auto& [complemento, item] : {std::pair{"g-adic", "ci-bacon"}, {"g-borda", "ci-borda"}}) {
        const QString aqui = local("prod_complemento_item", "id_prod_complemento_item_ifood", "id_prod_complemento_item", item);
        EXPECT_FALSE(aqui.isEmpty()) << item;
        EXPECT_EQ(itemNaBase(complemento, item), aqui) << item;
    }
    // The subgroup is likewise stored inside its group's record, so its seven pizza ids are picked
    // from the entry with the matching id.
    const nlohmann::ordered_json subgrupos = naBase("prod_grupo", grupo, "subgrupos");
    QStringList pizzaNaBase;
    for (const auto& s : subgrupos.is_array() ? subgrupos : nlohmann::ordered_json::array())
        if (s.value("id", "") == sub.toStdString())
            for (const char* campo : {"idItemPizzaIFood", "idItemProductPizzaIFood", "idSubgrupoIFood", "idGrupoOpcoesTamanhosPizzaIFood",
                                      "idGrupoOpcoesMassasPizzaIFood", "idGrupoOpcoesBordasPizzaIFood", "idGrupoOpcoesSaboresPizzaIFood"})
                pizzaNaBase << texto(s.value(campo, nlohmann::ordered_json()));
    // The columns follow the same order as the field names in the loop above, and the two lists
    // must change together, since the comparison is between joined texts. In SQL a NULL joined
    // with || makes the whole result NULL, so the assertion below fails if even one of the seven
    // ids was never stored here.
    const QString pizzaAqui = coluna(QStringLiteral(
        "SELECT id_item_pizza_ifood || '|' || id_item_product_pizza_ifood || '|' || id_prod_subgrupo_ifood || '|' || "
        "id_grupo_opcoes_tamanhos_pizza_ifood || '|' || id_grupo_opcoes_massas_pizza_ifood || '|' || id_grupo_opcoes_bordas_pizza_ifood || '|' || "
        "id_grupo_opcoes_sabores_pizza_ifood FROM prod_subgrupo WHERE id_prod_subgrupo = '%1'").arg(sub));
    ASSERT_FALSE(pizzaAqui.isEmpty());
    EXPECT_EQ(pizzaNaBase.join(QLatin1Char('|')), pizzaAqui);

    // The pizza switched off: its ids go here and there.
    db().execute(QStringLiteral("UPDATE produto SET vendido_no_ifood = 0 WHERE id_produto = 'pizza'"));
    // The flag was changed straight in the table, so the subgroup is queued by hand to make the
    // next push visit the pizza again.
    enfileirar(QStringLiteral("prod_subgrupo"), sub);
    ASSERT_EQ(sincronizar(), QString());
    EXPECT_EQ(texto(naBase("prod_composicao_item", "f-cal", "idToppingPizzaIFood")), QString());
    // The subgroup's entry itself stays in the group's record; only its iFood id has to be null.
    for (const auto& s : naBase("prod_grupo", grupo, "subgrupos"))
        if (s.value("id", "") == sub.toStdString()) EXPECT_TRUE(s.value("idItemPizzaIFood", nlohmann::ordered_json()).is_null());

    // Clearing the catalogue clears the base's copies too.
    ASSERT_NO_THROW(push->limparBase());
    // The same cases serve in reverse: every field that had to match a local id earlier must now
    // read as empty in the base.
    for (const Caso& c : casos) EXPECT_EQ(texto(naBase(c.entidade, c.id, c.campo)), QString()) << c.entidade << " " << c.id.toStdString();
    EXPECT_EQ(itemNaBase(QStringLiteral("g-adic"), QStringLiteral("ci-bacon")), QString());
}

TEST_F(CatalogoIFoodBaseTest, ARefusedSendKeepsTheIdHereAndTheRowQueuedSoNothingIsCreatedTwice)
{
    // The base refuses the add-on's copy once: the push stops at the burger's row.
    base->falhar({std::nullopt, "PUT", "Complementos", false, FalhaFake::status(500)});
    // The burger brings its add-on g-adic with it, and that is the copy the base refuses.
    enfileirar(QStringLiteral("produto"), QStringLiteral("hamb"));
    EXPECT_FALSE(sincronizar().isEmpty());
    EXPECT_EQ(fila->count(), 1);
    // Read before the second attempt, so the end of the test can tell the same id sent again from
    // a new one.
    const QString grupoOpcoes = local("prod_complemento", "id_prod_complemento_ifood", "id_prod_complemento", "g-adic");
    ASSERT_FALSE(grupoOpcoes.isEmpty()) << "kept here although the base refused it";
    EXPECT_EQ(texto(naBase("prod_complemento", "g-adic", "idComplementoIFood")), QString());

    // The failure was set for one request, so this push gets through. It has to send the id kept
    // from the first attempt, since iFood already has that option group.
    ASSERT_EQ(sincronizar(), QString());
    EXPECT_EQ(fila->count(), 0);
    EXPECT_EQ(texto(naBase("prod_complemento", "g-adic", "idComplementoIFood")), grupoOpcoes);
    // The subgroup's three add-ons (extras, edge, crust) and their items.
    EXPECT_EQ(catalogo->gruposDeOpcoes("m-1").size(), 3u) << "no option group made twice";
    EXPECT_EQ(catalogo->produtos("m-1").size(), 4u) << "the burger and three add-on items, once each";
}

}  // namespace

// The menu page through the real root with the base active: the flags go as one patch, the
// page queues the rows itself, and the push's ids reach the base.
namespace {

// Wires no push of its own: AppModule builds the services as in the real application, and the test
// supplies the fake servers, the stored data and the contexts.
class CardapioIFoodBaseRotaTest : public BaseIFoodFixture {
protected:
    void SetUp() override
    {
        BaseIFoodFixture::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        UiSound::setBeepErrorHandler([] {});
        catalogo = std::make_unique<FakeCatalogoIFood>(*fake);
        catalogo->addCatalogo("m-1", "cat-1");
        config.catalogId = QStringLiteral("cat-1");
        config = service->saveOrUpdate(config);
        // Cleared before the root starts, so the single row expected after the save can only be
        // the page's.
        db().execute(QStringLiteral("DELETE FROM sincronizacao_ifood"));
        publicarCatalogo();
        view.start(std::make_shared<AppModule>(), QSize(1280, 720));
        // The test's base and REST context, in place of what the start-up read.
        ApiContext::install(contexto);
        // Activated after the start, because the start-up sets up its own context and would
        // replace one installed earlier.
        ativarBase();
        settle();
    }
    void TearDown() override
    {
        // The root goes first, since its pages may still use the fake base that the parent
        // TearDown destroys.
        view.stop();
        UiSound::setBeepErrorHandler(nullptr);
        BaseIFoodFixture::TearDown();
    }
    static QString textoDoTopo()
    {
        auto* t = ModalRoute::top();
        auto* l = t ? t->findChild<QLabel*>(QStringLiteral("dialogContent")) : nullptr;
        return l ? l->text() : QString();
    }
    // Gives null both when no route is up and when no button has this text, so the caller asserts
    // before using it.
    static QPushButton* botao(const QString& texto)
    {
        for (QPushButton* b : ModalRoute::top() ? ModalRoute::top()->findChildren<QPushButton*>() : QList<QPushButton*>())
            if (b->text() == texto) return b;
        return nullptr;
    }

    std::unique_ptr<FakeCatalogoIFood> catalogo;
    RootView view;
};

TEST_F(CardapioIFoodBaseRotaTest, TheFlagsGoAsOnePatchAndThePushIdsReachTheBase)
{
    startTask(view.router().push(QStringLiteral("/configuracoes/configuracao_ifood/")));
    // Hides the fixture's member of the same name within this test; here it is the settings page,
    // not the stored configuration.
    ConfiguracaoIFoodPage* config = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (config = dynamic_cast<ConfiguracaoIFoodPage*>(view.router().currentPage())) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return config->cardapioButton()->isEnabled(); }, 5000));
    config->cardapioButton()->setFocus();
    QTest::keyClick(config->cardapioButton(), Qt::Key_Space);
    CardapioIFoodPage* page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = dynamic_cast<CardapioIFoodPage*>(view.router().currentPage())) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return !page->carregando() && page->lista()->count() > 0; }, 5000));

    page->searchBar()->searchButton()->click();
    ASSERT_TRUE(waitUntil([&] { return page->searchBar()->field()->isVisible(); }));
    QTest::keyClicks(page->searchBar()->field(), QStringLiteral("burguer"));
    ASSERT_TRUE(waitUntil([&] { return page->lista()->count() == 1; }, 3000));
    page->lista()->setFocus();
    page->lista()->setCurrentRow(0);
    QTest::keyClick(page->lista(), Qt::Key_Space);
    // Counts the requests of every kind made so far, not just patches. It marks where the save's
    // own requests begin in the fake base's log.
    const size_t patchesAntes = base->requests().size();
    page->salvarButton()->setFocus();
    QTest::keyClick(page->salvarButton(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([] { return textoDoTopo() == QStringLiteral("Atualizar o cardápio no iFood?"); }, 10000)) << textoDoTopo().toStdString();

    // One patch of the flag (a first try before the sign-in left out); the row here is the
    // base's answer; the page queued the product.
    size_t patches = 0;
    const auto pedidos = base->requests();
    for (size_t i = patchesAntes; i < pedidos.size(); ++i) {
        // SetUp left the bearer token empty, so a patch may go out once before the sign-in and
        // again after it. Restarting the count at the sign-in turns patch, sign-in, patch into 1,
        // 0, 1, while two patches after the sign-in would still give 2.
        if (pedidos[i].path == "/api/v1/usuarios/autenticar") patches = 0;
        patches += pedidos[i].method == "PATCH";
    }
    EXPECT_EQ(patches, 1u);
    // Compared as JSON, so a null from a missing record or field does not pass for true.
    EXPECT_EQ(naBase("produto", QStringLiteral("hamb"), "vendidoNoIFood"), true);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT vendido_no_ifood FROM produto WHERE id_produto = 'hamb'")).toInt(), 1);
    EXPECT_EQ(SincronizacaoIFoodRepositoryLocal().count(), 1);

    QPushButton* atualizar = botao(QStringLiteral("ATUALIZAR"));
    ASSERT_NE(atualizar, nullptr);
    atualizar->setFocus();
    QTest::keyClick(atualizar, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([] { return textoDoTopo() == QStringLiteral("Cardápio sincronizado!"); }, 10000)) << textoDoTopo().toStdString();
    EXPECT_EQ(SincronizacaoIFoodRepositoryLocal().count(), 0);
    const QString idProduto = db().scalar(QStringLiteral("SELECT id_produto_ifood FROM produto WHERE id_produto = 'hamb'")).toString();
    // Stops here on an empty id, so the comparison with the base is made against a real one.
    ASSERT_FALSE(idProduto.isEmpty());
    EXPECT_EQ(naBase("produto", QStringLiteral("hamb"), "idProdutoIFood"), idProduto.toStdString());
    // Only the burger was ticked, but its option group gets an id in the same push, and that one
    // has to reach the base too.
    const QString idGrupoOpcoes = db().scalar(QStringLiteral("SELECT id_prod_complemento_ifood FROM prod_complemento WHERE id_prod_complemento = 'g-adic'")).toString();
    ASSERT_FALSE(idGrupoOpcoes.isEmpty());
    EXPECT_EQ(naBase("prod_complemento", QStringLiteral("g-adic"), "idComplementoIFood"), idGrupoOpcoes.toStdString());
    // Return closes the final message, and the page then goes back to the settings page it was
    // opened from.
    QTest::keyClick(ModalRoute::top(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return dynamic_cast<ConfiguracaoIFoodPage*>(view.router().currentPage()) != nullptr; }, 5000));
}

}  // namespace
