/*
 * Drives the push of local products to the iFood catalogue against a fake HTTP catalogue and
 * checks both sides of it: what the fake ends up holding and what the local tables and queue keep.
 * A test changes rows, puts an entity in the queue and calls sincronizar(), which gives back the
 * error text or an empty string. It then reads the fake's contents, its recorded requests and the
 * id columns written back. Refusals, time-outs and odd bodies are scripted per method and path
 * with roteirizar before the push they are meant for, so the order of scripting and pushing
 * matters. A queue row is expected to go after a success and to stay after a failure. The last
 * test skips the push and calls the product service directly.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "fake_ifood_catalogo.h"
#include "shared/api/api_log.h"
#include "modules/integracoes/delivery/submodules/ifood/catalogo/catalogo_ifood.h"
#include "modules/integracoes/delivery/submodules/ifood/catalogo/sincronizacao_ifood_service.h"
#include "modules/integracoes/delivery/submodules/ifood/repositories/sincronizacao_ifood_repository_local.h"
#include "modules/produto/repositories/prod_composicao_item_repository_local.h"
#include "modules/produto/repositories/prod_grupo_repository_local.h"
#include "modules/produto/services/prod_composicao_item_service.h"
#include "modules/produto/services/prod_foto_service.h"
#include "modules/produto/services/prod_grupo_service.h"
#include "modules/produto/services/produto_service.h"
#include "pedidos_ifood_fixture.h"

using test_support::FakeCatalogoIFood;
using test_support::FakeIFood;

namespace {

// Prefix of the catalogue routes for merchant m-1. It is used both to script answers and to match
// recorded paths, so the merchant in it has to be the one the tests pass to the fake.
const std::string kLoja = "/catalog/v2.0/merchants/m-1";

}  // namespace

// The push against the fake catalogue, over the order fixture's catalogue: "hamb" in the seed
// subgroup, whose add-ons are "g-adic" (Bacon) and "g-borda" (Borda catupiry).
class CatalogoIFoodTest : public PedidosIFoodFixture {
protected:
    // The base set-up has to run first, because the fake server, the settings service and the
    // config used here come from it. The push is built last, once the stored settings name a
    // catalogue the fake knows.
    void SetUp() override
    {
        PedidosIFoodFixture::SetUp();
        catalogo = std::make_unique<FakeCatalogoIFood>(*fake);
        catalogo->addCatalogo("m-1", "cat-1");
        config.catalogId = QStringLiteral("cat-1");
        // The saved row is taken back into config, so a test that changes one field later starts
        // from what is stored.
        config = service->saveOrUpdate(config);
        SincronizacaoIFoodService::Dependencias d;
        d.configuracao = service;
        d.fila = fila;
        d.grupos = std::make_shared<ProdGrupoService>(std::make_shared<ProdGrupoRepositoryLocal>());
        // One product repository serves both as the push's direct access to products and as the
        // base of its product service.
        auto produtos = std::make_shared<ProdutoRepositoryLocal>();
        d.produtos = produtos;
        d.produtoService = std::make_shared<ProdutoService>(produtos);
        d.complementos = std::make_shared<ProdComplementoRepositoryLocal>();
        d.fotos = std::make_shared<ProdFotoService>(std::make_shared<ProdFotoRepositoryLocal>());
        // Waits are recorded instead of slept, so a case that asks for ten seconds runs at once
        // and the length asked for can still be checked.
        d.esperar = [this](std::chrono::milliseconds ms) { esperas.push_back(ms); };
        push = std::make_shared<SincronizacaoIFoodService>(std::move(d));
        // Empties the queue after the writes above, so that a test counts just the rows it causes
        // itself. The first test depends on it: it expects a push at this point to send nothing.
        db().execute(QStringLiteral("DELETE FROM sincronizacao_ifood"));
    }
    // Sets the sold flag and the change time, then queues the product. Switching a product off
    // queues it too, since the push needs that row to know it has something to remove from iFood.
    void vender(const QString& id, bool vendido = true)
    {
        db().execute(QStringLiteral("UPDATE produto SET vendido_no_ifood = ?, data_hora_ultima_alteracao = ? WHERE id_produto = ?"),
                     {vendido ? 1 : 0, DbTime::nowText(), id});
        enfileirar(QStringLiteral("produto"), id);
    }
    void enfileirar(const QString& nome, const QString& id)
    {
        SincronizacaoIFoodDto s;
        s.nomeEntidade = nome;
        s.idEntidade = id;
        // The repository is asked first and the row is saved just when it agrees. Tests that
        // expect a count of exactly 1 after a failed push rely on the product not being queued
        // twice.
        if (fila->podeSalvarSincronizacao(s)) fila->save(s);
    }
    // Runs one push and turns an AppException into its message, so success is the empty string and
    // a failure can be compared as a value. Another exception type is not caught here and fails
    // the test.
    QString sincronizar()
    {
        try {
            push->sincronizar();
        } catch (const AppException& e) {
            return e.message();
        }
        return {};
    }
    // Reads one value as text. A NULL comes back as an empty string, so comparing with QString()
    // or calling isEmpty() is how the tests check that an id was cleared.
    QString coluna(const QString& sql) { return db().scalar(sql).toString(); }
    size_t pedidosAoCatalogo() const
    {
        size_t n = 0;
        // rfind with position 0 matches just at the start, so this is a prefix test, and its
        // result adds 0 or 1. Requests outside /catalog/, such as token renewals, are not counted.
        for (const auto& r : fake->requests()) n += r.path.rfind("/catalog/", 0) == 0;
        return n;
    }

    std::unique_ptr<FakeCatalogoIFood> catalogo;
    // The push receives this same object, so the tests and the push look at the queue through one
    // repository.
    std::shared_ptr<SincronizacaoIFoodRepositoryLocal> fila = std::make_shared<SincronizacaoIFoodRepositoryLocal>();
    std::shared_ptr<SincronizacaoIFoodService> push;
    // The waits the push asked for, in order; the case table clears it before each case.
    std::vector<std::chrono::milliseconds> esperas;
};

TEST_F(CatalogoIFoodTest, UmProdutoVaiComACategoriaOsComplementosEOsVinculosEOsIdsFicamGuardados)
{
    // An empty queue asks nothing, not even the version.
    EXPECT_EQ(sincronizar(), QString());
    EXPECT_EQ(pedidosAoCatalogo(), 0u);

    vender(QStringLiteral("hamb"));
    ASSERT_EQ(sincronizar(), QString());
    EXPECT_EQ(fila->count(), 0);
    const auto categorias = catalogo->categorias("m-1");
    ASSERT_EQ(categorias.size(), 1u);
    const QString idGrupo = coluna(QStringLiteral("SELECT id_prod_grupo FROM produto WHERE id_produto = 'hamb'"));
    // The link is kept in both directions: the category on iFood carries the local group id as its
    // external code, and the local group stores the id iFood gave, which is the key in the fake's
    // map.
    EXPECT_EQ(categorias.begin()->second.externalCode, idGrupo.toStdString());
    EXPECT_EQ(coluna(QStringLiteral("SELECT id_prod_grupo_ifood FROM prod_grupo WHERE id_prod_grupo = '%1'").arg(idGrupo)),
              QString::fromStdString(categorias.begin()->first));
    // The product and the two add-on items as products, each with its external code.
    std::set<std::string> codigos;
    for (const auto& [id, p] : catalogo->produtos("m-1")) codigos.insert(p.externalCode);
    // The external code is a letter for the kind followed by the local id: product "hamb" gives
    // "Phamb" and add-on item "ci-bacon" gives "Cci-bacon".
    EXPECT_EQ(codigos, (std::set<std::string>{"Phamb", "Cci-bacon", "Cci-borda"}));
    const QString idProduto = coluna(QStringLiteral("SELECT id_produto_ifood FROM produto WHERE id_produto = 'hamb'"));
    EXPECT_TRUE(catalogo->produtos("m-1").count(idProduto.toStdString()));
    EXPECT_EQ(catalogo->itens("m-1").size(), 1u);
    EXPECT_EQ(catalogo->gruposDeOpcoes("m-1").size(), 2u);
    EXPECT_EQ(catalogo->vinculos("m-1").size(), 2u);
    EXPECT_EQ(catalogo->opcoes("m-1").size(), 2u);
    // The add-on item's iFood id is written back as well; without it a later push could not
    // address the same option.
    EXPECT_FALSE(coluna(QStringLiteral("SELECT id_prod_complemento_item_ifood FROM prod_complemento_item WHERE id_prod_complemento_item = 'ci-bacon'"))
                     .isEmpty());

    // Pushed again: updated in place, nothing created twice; the option known already is patched.
    enfileirar(QStringLiteral("produto"), QStringLiteral("hamb"));
    ASSERT_EQ(sincronizar(), QString());
    // Still three: the hamburger and its two add-on items. A push that ignored the stored ids
    // would have created them again.
    EXPECT_EQ(catalogo->produtos("m-1").size(), 3u);
    EXPECT_EQ(catalogo->categorias("m-1").size(), 1u);
    EXPECT_EQ(catalogo->gruposDeOpcoes("m-1").size(), 2u);
    // The path holds the id stored by the first push, which shows that the second one went as an
    // update of that very product.
    EXPECT_GE(fake->contar("PUT", kLoja + "/products/" + idProduto.toStdString()), 1u);

    // Switched off: its item and product go, and so does its id.
    vender(QStringLiteral("hamb"), false);
    ASSERT_EQ(sincronizar(), QString());
    EXPECT_FALSE(catalogo->produtos("m-1").count(idProduto.toStdString()));
    EXPECT_TRUE(catalogo->itens("m-1").empty());
    EXPECT_EQ(coluna(QStringLiteral("SELECT id_produto_ifood FROM produto WHERE id_produto = 'hamb'")), QString());
}

// Runs each recovery as a row of a table: queue a product, prepare the trouble, push, compare the
// message, then wipe both sides for the next row.
TEST_F(CatalogoIFoodTest, RecuperacoesDoCatalogoDaVersaoEDoTempoLimite)
{
    struct Caso {
        const char* nome;
        // Runs after the product is queued and just before the push.
        std::function<void()> preparar;
        // The message the push must end with. Empty means it must succeed, and it also selects
        // which checks follow the push.
        QString erro;
    };
    const std::string versao = kLoja + "/catalog/version";
    const std::vector<Caso> casos = {
        {"stored catalogue unknown: the first listed is taken",
         [&] {
             // The fake does not list "velho" but does list cat-1, so success here also means that
             // cat-1 was written back to the settings, which the loop checks.
             config.catalogId = QStringLiteral("velho");
             config = service->saveOrUpdate(config);
         },
         {}},
        {"the catalogue keeps being lost: bounded",
         [&] {
             // The listed catalogue is there, yet the version read keeps answering that it is not,
             // so choosing it again cannot help. The push has to give up with the error instead of
             // repeating for ever.
             for (int i = 0; i < 4; ++i) fake->roteirizar("GET", versao, {FakeIFood::Falha::naoEncontrado404, "NotFound", "catalog not found"});
         },
         QStringLiteral("Catálogo não encontrado")},
        {"no catalogue at all",
         [&] {
             config.catalogId = QStringLiteral("velho");
             config = service->saveOrUpdate(config);
             // With the stored id unknown and the list empty there is nothing to fall back on.
             catalogo->removerCatalogos("m-1");
         },
         QStringLiteral("Nenhum catálogo foi encontrado.")},
        {"outdated version: upgraded, waited, cleared, pushed", [&] { catalogo->setVersao("m-1", "v1"); }, {}},
        {"two time-outs then success",
         [&] {
             // A 500 and a 504 both count as a time-out, and two in a row are still retried. The
             // next case adds a third, and that one ends the push.
             fake->roteirizar("GET", versao, {FakeIFood::Falha::erro500});
             fake->roteirizar("GET", versao, {FakeIFood::Falha::gateway504});
         },
         {}},
        {"three time-outs",
         [&] {
             for (int i = 0; i < 3; ++i) fake->roteirizar("GET", versao, {FakeIFood::Falha::erro500});
         },
         QStringLiteral("Tempo limite de resposta foi excedido.")},
        {"NotFound: cleared, then the error",
         [&] { fake->roteirizar("POST", kLoja + "/products", {FakeIFood::Falha::naoEncontrado404, "NotFound", "Resource not found"}); },
         QStringLiteral("Erro ao sincronizar os dados do iFood. Tente sincronizar novamente.")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The previous case ended with its catalogues removed and may have changed the stored id,
        // so both are set up again here.
        config.catalogId = QStringLiteral("cat-1");
        config = service->saveOrUpdate(config);
        catalogo->addCatalogo("m-1", "cat-1");
        esperas.clear();
        vender(QStringLiteral("hamb"));
        c.preparar();
        EXPECT_EQ(sincronizar(), c.erro);
        // This check is chosen by the start of the case's name, so that name has to keep beginning
        // with "outdated". Exactly one wait is allowed, and ten seconds compare equal to 10000 ms.
        if (std::string(c.nome).rfind("outdated", 0) == 0) EXPECT_EQ(esperas, std::vector<std::chrono::milliseconds>{std::chrono::seconds(10)});
        if (c.erro.isEmpty()) {
            EXPECT_EQ(fila->count(), 0);
            EXPECT_FALSE(coluna(QStringLiteral("SELECT id_produto_ifood FROM produto WHERE id_produto = 'hamb'")).isEmpty());
            EXPECT_EQ(service->getFirst()->catalogId, QStringLiteral("cat-1"));
        } else {
            // The row stays for the next push.
            EXPECT_EQ(fila->count(), 1);
        }
        // The next case starts from nothing on either side.
        config.catalogId = QStringLiteral("cat-1");
        // The settings and the fake must agree again before limparBase, which deletes through the
        // catalogue. It also queues the sold products anew, so the queue is emptied after it and
        // not before.
        config = service->saveOrUpdate(config);
        catalogo->addCatalogo("m-1", "cat-1");
        push->limparBase();
        db().execute(QStringLiteral("DELETE FROM sincronizacao_ifood"));
        catalogo->removerCatalogos("m-1");
    }
    // Just one of the seven cases sets the old version, so one upgrade over the whole table shows
    // that the other recoveries do not trigger it.
    EXPECT_EQ(catalogo->upgrades(), 1);
}

// A push stopped after the product's create and before its item's (a refusal here, a kill in the
// kill test): the next push finds no item to patch (404) and creates it, instead of failing forever.
TEST_F(CatalogoIFoodTest, UmProdutoCriadoSemItemNaCategoriaGanhaOItemNoPushSeguinte)
{
    // Three things happen in order here: the category and product are created, the item's create
    // is refused with 403, and the next push has to finish what was left.
    vender(QStringLiteral("hamb"));
    // The fake's ids come from one sequence: the category is cat-1, the product prod-2.
    fake->roteirizar("POST", kLoja + "/categories/cat-1/products/prod-2", {FakeIFood::Falha::proibido403});
    EXPECT_NE(sincronizar(), QString());
    // The product id is stored as soon as the product exists, so the refusal that follows does not
    // lose it. The assertion also guards the fixed "prod-2" in the paths: if the fake's numbering
    // changed, the test stops here with a clear reason.
    ASSERT_EQ(coluna(QStringLiteral("SELECT id_produto_ifood FROM produto WHERE id_produto = 'hamb'")), QStringLiteral("prod-2"));
    EXPECT_TRUE(catalogo->itens("m-1").empty());
    EXPECT_EQ(fila->count(), 1);

    ASSERT_EQ(sincronizar(), QString());
    EXPECT_EQ(fila->count(), 0);
    // The second push knows the product, so it tries the item's PATCH once, gets the 404 and then
    // creates the item. The product itself is not created again.
    EXPECT_EQ(fake->contar("PATCH", kLoja + "/categories/cat-1/products/prod-2"), 1u);
    EXPECT_EQ(catalogo->itens("m-1").size(), 1u);
    EXPECT_EQ(catalogo->produtos("m-1").count("prod-2"), 1u);
}

// The refusals a push expects and handles (no item to patch, an option its group holds already)
// are no errors: the error log gets none of them, while a real refusal is written as before; the
// day's marketplace log keeps its statuses (the 404) either way.
TEST_F(CatalogoIFoodTest, AsRecusasEsperadasNaoVaoAoLogDeErrosEAsReaisVao)
{
    // The sink and linhas take the same lock, and linhas returns a copy, so the list can be read
    // even if a log call arrives from another thread.
    std::mutex m;
    QStringList erros;
    // setSink returns the sink it replaces, which is kept so it can be put back.
    const auto anterior = ApiLog::setSink([&](const QString& t) {
        std::lock_guard lock(m);
        erros << t;
    });
    // Puts the old sink back on leaving the test, also when an ASSERT returns early. It is
    // declared after the mutex and the list, so it is destroyed before them and the log is never
    // left with a sink that refers to dead locals.
    struct Restaurar {
        std::function<void(const QString&)> sink;
        ~Restaurar() { ApiLog::setSink(sink); }
    } restaurar{anterior};
    const auto linhas = [&] {
        std::lock_guard lock(m);
        return erros;
    };

    vender(QStringLiteral("hamb"));
    fake->roteirizar("POST", kLoja + "/categories/cat-1/products/prod-2", {FakeIFood::Falha::proibido403});
    EXPECT_EQ(sincronizar(), QStringLiteral("O usuário está sem permissão para acessar este recurso."));
    // An ASSERT, because the lines below index the first entry.
    ASSERT_EQ(linhas().size(), 1);
    EXPECT_TRUE(linhas()[0].contains(QStringLiteral("Falha na requisição POST"))) << linhas()[0].toStdString();
    EXPECT_TRUE(linhas()[0].contains(QStringLiteral("/categories/cat-1/products/prod-2")));

    // The counter belongs to the class and may already hold refusals from earlier, so just the
    // difference is compared.
    const quint64 antes = HttpClient::expectedRefusalCount();
    // The item's PATCH finds none (404) and creates it; then, pushed again, both options are in
    // their groups already (409) and are patched.
    ASSERT_EQ(sincronizar(), QString());
    vender(QStringLiteral("hamb"));
    ASSERT_EQ(sincronizar(), QString());
    // One PATCH comes from the push that got the 404 and made the item, the other from the push
    // after it, which found the item in place.
    EXPECT_EQ(fake->contar("PATCH", kLoja + "/categories/cat-1/products/prod-2"), 2u);
    size_t patchesDeOpcoes = 0;
    // Counts the option updates by the end of their path. The expected two are one for Bacon and
    // one for Borda catupiry, both from the last push.
    for (const auto& r : fake->requests()) patchesDeOpcoes += r.method == "PATCH" && r.path.size() > 7 && r.path.ends_with("/option");
    EXPECT_EQ(patchesDeOpcoes, 2u);
    // Three expected refusals: one 404 for the missing item and two 409s for the options already
    // in their groups.
    EXPECT_EQ(HttpClient::expectedRefusalCount() - antes, 3u);
    // Still just the line of the 403, so none of the three expected refusals reached the error
    // log.
    EXPECT_EQ(linhas().size(), 1) << linhas().join(QStringLiteral("\n")).toStdString();
    const QString dia = ifoodLog();
    EXPECT_TRUE(dia.contains(QStringLiteral("Status Code: 403\n")));
    EXPECT_TRUE(dia.contains(QStringLiteral("Status Code: 404\n")));
    // Unlike the 404, the 409s leave no status line in the day's log.
    EXPECT_FALSE(dia.contains(QStringLiteral("Status Code: 409\n")));
}

TEST_F(CatalogoIFoodTest, UmaRespostaSemIdParaOPushNaquelaLinhaEGuardaOQueVeioAntes)
{
    vender(QStringLiteral("hamb"));
    // A 201 whose body is valid JSON but has no id. The success status alone is not enough:
    // without the id the product could not be addressed again.
    fake->roteirizar("POST", kLoja + "/products", {FakeIFood::Falha::corpo, {}, {}, "{\"name\":\"x\"}", 201});
    EXPECT_EQ(sincronizar(), QStringLiteral("O iFood não devolveu o identificador do produto."));
    EXPECT_EQ(fila->count(), 1);
    // The category made before it stays, with its id.
    EXPECT_EQ(catalogo->categorias("m-1").size(), 1u);
    EXPECT_FALSE(coluna(QStringLiteral("SELECT g.id_prod_grupo_ifood FROM prod_grupo g JOIN produto p ON p.id_prod_grupo = g.id_prod_grupo "
                                       "WHERE p.id_produto = 'hamb'"))
                     .isEmpty());
    // The scripted answer is used up, so this push goes through. The category count stays at 1
    // because its id was saved before the failure and is reused.
    ASSERT_EQ(sincronizar(), QString());
    EXPECT_EQ(catalogo->categorias("m-1").size(), 1u);
}

// The push reads the settings row once: a token renewed in the middle of it must be the one its
// later requests carry, and a second renewal must go with the rotated refresh token, not the one
// read at the start.
TEST_F(CatalogoIFoodTest, UmTokenRenovadoNoMeioDoPushEOQueOsPedidosSeguintesLevam)
{
    // Each renewal now also replaces the refresh token, so renewing a second time with the one
    // read at the start of the push would be refused.
    fake->setRotacionarRefreshToken(true);
    vender(QStringLiteral("hamb"));
    // Marks where this push begins, so requests sent before it are left out of the walk below.
    const size_t antes = fake->requests().size();
    // The two 401s hit different stages, the version read and a product create, which forces two
    // separate renewals within one push.
    fake->roteirizar("GET", kLoja + "/catalog/version", {FakeIFood::Falha::nao401});
    fake->roteirizar("POST", kLoja + "/products", {FakeIFood::Falha::nao401});
    ASSERT_EQ(sincronizar(), QString());
    EXPECT_EQ(fila->count(), 0);
    EXPECT_EQ(catalogo->produtos("m-1").size(), 3u) << "the product and its two add-on items, once each";

    const std::optional<ConfiguracaoIFoodDto> agora = service->getFirst();
    ASSERT_TRUE(agora && agora->accessToken && agora->refreshToken);
    // The stored refresh token must be the one the server accepts now, or the next renewal after
    // this push would fail.
    EXPECT_TRUE(fake->refreshTokenValido(agora->refreshToken->toStdString()));
    const std::vector<test_support::RecordedRequest> todos = fake->requests();
    size_t renovacoes = 0, depois = 0;
    for (size_t i = antes; i < todos.size(); ++i) {
        // What lies outside /catalog/ is taken as a token renewal. The counter restarts at each
        // one, so at the end depois holds just the requests sent after the last renewal.
        if (todos[i].path.rfind("/catalog/", 0) != 0) {
            ++renovacoes;
            depois = 0;
        } else {
            ++depois;
            // After the second renewal every request goes with the pair now stored.
            if (renovacoes == 2) EXPECT_EQ(todos[i].header("Authorization"), "Bearer " + agora->accessToken->toStdString()) << todos[i].path;
        }
    }
    EXPECT_EQ(renovacoes, 2u);
    // Makes sure the header check above really ran on several requests and did not pass for lack
    // of any.
    EXPECT_GT(depois, 5u);
}

// Covers two conflicts with opposite results: a category name already taken stops the push with a
// message for the user, while an option already linked is turned into an update.
TEST_F(CatalogoIFoodTest, UmaCategoriaDeMesmoNomeNoIFoodEAsOpcoesJaVinculadas)
{
    const QString idGrupo = coluna(QStringLiteral("SELECT id_prod_grupo FROM produto WHERE id_produto = 'hamb'"));
    const QString nome = coluna(QStringLiteral("SELECT descricao FROM prod_grupo WHERE id_prod_grupo = '%1'").arg(idGrupo));
    fake->roteirizar("POST", kLoja + "/catalogs/cat-1/categories", {FakeIFood::Falha::conflito409});
    // Queues the group itself rather than a product, so the category's create is the request that
    // meets the conflict.
    enfileirar(QStringLiteral("prod_grupo"), idGrupo);
    EXPECT_EQ(sincronizar(), QStringLiteral("Categoria \"%1\" já foi cadastrada no iFood.\nVerifique se não possui uma categoria com a "
                                            "mesma descrição no iFood.")
                                 .arg(nome));
    EXPECT_EQ(fila->count(), 1);
    // The failed group row is still queued, so it is removed to keep the second half to the
    // product alone.
    db().execute(QStringLiteral("DELETE FROM sincronizacao_ifood"));

    // An option already in its group is patched once; a second conflict fails instead of looping.
    vender(QStringLiteral("hamb"));
    ASSERT_EQ(sincronizar(), QString());
    // These ids exist just after a successful push. The option's path joins the group's id with
    // the add-on item's id, because an add-on item is a product of its own on iFood.
    const std::string grupo = coluna(QStringLiteral("SELECT id_prod_complemento_ifood FROM prod_complemento WHERE id_prod_complemento = 'g-adic'")).toStdString();
    const std::string item = coluna(QStringLiteral("SELECT id_prod_complemento_item_ifood FROM prod_complemento_item WHERE id_prod_complemento_item = 'ci-bacon'")).toStdString();
    const std::string opcao = kLoja + "/optionGroups/" + grupo + "/products/" + item + "/option";
    // The first push created the option, so nothing was patched. The next one finds it in its
    // group and patches it, bringing the count to 1.
    EXPECT_EQ(fake->contar("PATCH", opcao), 0u);
    vender(QStringLiteral("hamb"));
    ASSERT_EQ(sincronizar(), QString());
    EXPECT_EQ(fake->contar("PATCH", opcao), 1u);
    vender(QStringLiteral("hamb"));
    // This time the PATCH itself is answered with a conflict. The count goes from 1 to 2 and no
    // further, so the refused update is not tried again.
    fake->roteirizar("PATCH", opcao, {FakeIFood::Falha::conflito409});
    EXPECT_NE(sincronizar(), QString());
    EXPECT_EQ(fake->contar("PATCH", opcao), 2u);
}

TEST_F(CatalogoIFoodTest, LimparABaseApagaOsProdutosEmPaginasEEnfileiraOsVendidos)
{
    vender(QStringLiteral("hamb"));
    ASSERT_EQ(sincronizar(), QString());
    // 447 plus the hamburger and its two add-on items make 450, enough to need more than one page.
    catalogo->addProdutos("m-1", 447);
    // This product is marked as sold but has never been pushed, so it has no iFood id. Its return
    // to the queue must therefore come from the sold flag.
    vender(QStringLiteral("refri"));
    // Removes the row just queued, so the final count of 2 can come from limparBase alone.
    db().execute(QStringLiteral("DELETE FROM sincronizacao_ifood"));
    push->limparBase();
    EXPECT_TRUE(catalogo->produtos("m-1").empty());
    EXPECT_TRUE(catalogo->categorias("m-1").empty());
    EXPECT_TRUE(catalogo->gruposDeOpcoes("m-1").empty());
    // 450 products: three pages of at most 200, then the empty answer.
    EXPECT_EQ(fake->contar("GET", kLoja + "/products"), 4u);
    for (const auto& r : fake->requests())
        if (r.path == kLoja + "/products" && r.method == "GET") {
            EXPECT_EQ(r.query.find("limit")->second, "200");
            // Page 1 is asked for each time because the products of a page are deleted before the
            // next read and the rest move up. After the first 200 go, 250 remain, and asking for
            // page 2 would skip the first 200 of those.
            EXPECT_EQ(r.query.find("page")->second, "1");
        }
    // The local ids have to go together with the remote products, otherwise the next push would
    // try to update products that no longer exist.
    EXPECT_EQ(coluna(QStringLiteral("SELECT COUNT(*) FROM produto WHERE id_produto_ifood IS NOT NULL")), QStringLiteral("0"));
    EXPECT_EQ(coluna(QStringLiteral("SELECT COUNT(*) FROM prod_complemento_item WHERE id_prod_complemento_item_ifood IS NOT NULL")),
              QStringLiteral("0"));
    // The two products sold there are queued again, once each.
    EXPECT_EQ(push->quantidadeItensParaSincronizar(), 2);
}

// iFood may answer a write with 204 and no body: the push goes on as after a 200.
TEST_F(CatalogoIFoodTest, UmaEscritaRespondidaSemConteudoContaComoFeita)
{
    vender(QStringLiteral("hamb"));
    ASSERT_EQ(sincronizar(), QString());
    // The ids are read after a first push because the scripted paths below need them, and so that
    // the next push consists of updates.
    const std::string produto = coluna(QStringLiteral("SELECT id_produto_ifood FROM produto WHERE id_produto = 'hamb'")).toStdString();
    const std::string grupo = coluna(QStringLiteral("SELECT id_prod_complemento_ifood FROM prod_complemento WHERE id_prod_complemento = 'g-adic'")).toStdString();
    const std::string categoria = coluna(QStringLiteral("SELECT g.id_prod_grupo_ifood FROM prod_grupo g JOIN produto p ON p.id_prod_grupo = "
                                                        "g.id_prod_grupo WHERE p.id_produto = 'hamb'"))
                                      .toStdString();
    // The same empty answer serves the updates, the deletes and the read at the end, so the
    // different result comes from the kind of request and not from the script.
    const FakeIFood::Roteiro vazio{FakeIFood::Falha::semConteudo204};
    fake->roteirizar("PUT", kLoja + "/products/" + produto, vazio);
    fake->roteirizar("PATCH", kLoja + "/categories/" + categoria + "/products/" + produto, vazio);
    fake->roteirizar("DELETE", kLoja + "/optionGroups/" + grupo + "/products/" + produto, vazio);
    fake->roteirizar("PATCH", kLoja + "/optionGroups/" + grupo, vazio);
    vender(QStringLiteral("hamb"));
    ASSERT_EQ(sincronizar(), QString());
    EXPECT_EQ(fila->count(), 0);

    // Switching the product off removes its item from the category and the product itself, so both
    // deletes are answered without a body.
    fake->roteirizar("DELETE", kLoja + "/categories/" + categoria + "/products/" + produto, vazio);
    fake->roteirizar("DELETE", kLoja + "/products/" + produto, vazio);
    vender(QStringLiteral("hamb"), false);
    ASSERT_EQ(sincronizar(), QString());
    EXPECT_EQ(fila->count(), 0);
    EXPECT_EQ(coluna(QStringLiteral("SELECT id_produto_ifood FROM produto WHERE id_produto = 'hamb'")), QString());
    // And a read answered 204 is still a failure.
    fake->roteirizar("GET", kLoja + "/catalog/version", vazio);
    // The version read needs a value from its body, so an empty 204 there cannot count as success,
    // and the product stays queued.
    vender(QStringLiteral("hamb"));
    EXPECT_NE(sincronizar(), QString());
    EXPECT_EQ(fila->count(), 1);
}

// The multi-flavour subgroup as one pizza: sizes, toppings in their own size, crusts and edges;
// the seven ids and each flavour's topping id kept; pushed again, the same pizza; switched off,
// its category goes and the ids that no longer serve are cleared.
TEST_F(CatalogoIFoodTest, AMultiFlavourSubgroupIsOnePizzaWithItsIdsAndToppings)
{
    const QString sub = coluna(QStringLiteral("SELECT id_prod_subgrupo FROM produto WHERE id_produto = 'pizza'"));
    const QString nomeSub = coluna(QStringLiteral("SELECT descricao FROM prod_subgrupo WHERE id_prod_subgrupo = '%1'").arg(sub));
    // Unlike vender, this queues nothing itself. It changes the product and leaves the queueing to
    // the database, which is what the ASSERT after its first use checks.
    auto venderPizza = [&](bool vendido) {
        db().execute(QStringLiteral("UPDATE produto SET vendido_no_ifood = ?, data_hora_ultima_alteracao = ? WHERE id_produto = 'pizza'"),
                     {vendido ? 1 : 0, DbTime::nowText()});
    };
    // The type decides which part of the pizza an add-on group becomes: with 3 this one goes out
    // under BORDAS, and the group added later with 2 goes out under MASSAS.
    db().execute(QStringLiteral("UPDATE prod_complemento SET tipo_complemento = 3 WHERE id_prod_complemento = 'g-borda'"));
    // The flavour limit becomes the list of fractions a size allows: 2 gives [1, 2], and the 0 set
    // on the small pizza gives an empty list.
    db().execute(QStringLiteral("UPDATE produto SET limite_sabores = 2 WHERE id_produto = 'pizza'"));
    // A second size, whose one flavour is offered in it alone.
    produto(QStringLiteral("pizzap"), QStringLiteral("Pizza pequena"), 0, EnumTipoProdutoComposicao::multissabor);
    db().execute(QStringLiteral("INSERT INTO prod_composicao_item (id_prod_composicao_item, data_hora_criado, id_produto_composto, id_produto_item, qtd) "
                                "VALUES ('f-p', ?, 'pizzap', 'mussarela', 1)"),
                 {DbTime::nowText()});
    db().execute(QStringLiteral("UPDATE produto SET vendido_no_ifood = 1, limite_sabores = 0 WHERE id_produto = 'pizzap'"));
    // Drops what the set-up may have queued, so the row found after venderPizza is the one that
    // call caused.
    db().execute(QStringLiteral("DELETE FROM sincronizacao_ifood"));
    venderPizza(true);
    ASSERT_EQ(coluna(QStringLiteral("SELECT nome_entidade FROM sincronizacao_ifood")), QStringLiteral("prod_subgrupo")) << "the trigger queues the subgroup";
    // Without a crust add-on the subgroup cannot go; its row stays.
    EXPECT_EQ(sincronizar(), QStringLiteral("É necessário cadastrar pelo menos um complemento do tipo \"Massa\" para o subgrupo \"%1\" "
                                            "sincronizar os multissabores no iFood.")
                                 .arg(nomeSub));
    EXPECT_EQ(fila->count(), 1);
    const QString agora = DbTime::nowText();
    // The crust group is added just now because the push above had to fail without it. The
    // subgroup's row is still queued, so the next push picks it up with no new change.
    db().execute(QStringLiteral("INSERT INTO prod_complemento (id_prod_complemento, data_hora_criado, nome, limite_minimo, limite_maximo, id_prod_subgrupo, "
                                "tipo_complemento) VALUES ('g-massa', ?, 'Massas', 0, 1, ?, 2)"),
                 {agora, sub});
    db().execute(QStringLiteral("INSERT INTO prod_complemento_item (id_prod_complemento_item, data_hora_criado, descricao, preco, id_prod_complemento) "
                                "VALUES ('ci-fina', ?, 'Fina', 0, 'g-massa')"),
                 {agora});

    ASSERT_EQ(sincronizar(), QString());
    EXPECT_EQ(fila->count(), 0);
    const auto pizzas = catalogo->pizzas("m-1");
    ASSERT_EQ(pizzas.size(), 1u);
    const nlohmann::ordered_json enviada = nlohmann::ordered_json::parse(pizzas.begin()->second);
    EXPECT_EQ(enviada["item"]["externalCode"], "C" + sub.toStdString());
    std::map<std::string, nlohmann::ordered_json> opcoes;
    // Indexes the options by external code, a letter for the part followed by the local id: T for
    // a size ("Tpizza"), S for a flavour ("Sf-cal"), M for a crust and B for an edge.
    for (const auto& o : enviada["options"]) opcoes[o["externalCode"].get<std::string>()] = o;
    EXPECT_EQ(opcoes["Tpizza"]["fractions"], nlohmann::ordered_json::array({1, 2}));
    // The size itself costs nothing; the price sits on the flavours' modifiers.
    EXPECT_EQ(opcoes["Tpizza"]["price"]["value"], 0.0);
    ASSERT_TRUE(opcoes.count("Sf-cal"));
    EXPECT_EQ(opcoes["Tpizzap"]["fractions"], nlohmann::ordered_json::array()) << "a limit of 0";
    // One modifier per size: available in its own product's size, at the flavour's price.
    const std::string grande = opcoes["Tpizza"]["id"], pequena = opcoes["Tpizzap"]["id"];
    // Finds the flavour's modifier for one size and gives its status and price as one text.
    // std::to_string writes six decimals, so a price of 30 reads "30.000000"; "nenhum" means there
    // is no modifier for that size.
    auto estado = [&](const std::string& sabor, const std::string& tamanho) {
        for (const auto& m : opcoes[sabor]["contextModifiers"])
            if (m["parentOptionId"] == tamanho) return m["status"].get<std::string>() + " " + std::to_string(m["price"]["value"].get<double>());
        return std::string("nenhum");
    };
    EXPECT_EQ(estado("Sf-cal", grande), "AVAILABLE 30.000000");
    // A flavour that does not belong to a size still gets a modifier for it, marked unavailable,
    // instead of being left out. "f-cal" is in the large pizza and "f-p" in the small one, so
    // their results mirror each other.
    EXPECT_EQ(estado("Sf-cal", pequena), "UNAVAILABLE 30.000000");
    EXPECT_EQ(estado("Sf-p", pequena), "AVAILABLE 28.000000");
    EXPECT_EQ(estado("Sf-p", grande), "UNAVAILABLE 28.000000");
    EXPECT_TRUE(opcoes.count("Mci-fina") && opcoes.count("Bci-borda"));
    std::vector<std::string> codigos;
    for (const auto& g : enviada["optionGroups"]) codigos.push_back(g["externalCode"]);
    // Compared as a vector, so the order in which the groups are sent is checked too.
    EXPECT_EQ(codigos, (std::vector<std::string>{"TAMANHOS", "SABORES", "MASSAS", "BORDAS"}));
    // Seven ids on the subgroup; each flavour's topping id is its option's, by external code.
    const QString ids = QStringLiteral("SELECT id_item_pizza_ifood || '|' || id_item_product_pizza_ifood || '|' || id_prod_subgrupo_ifood || '|' || "
                                       "id_grupo_opcoes_tamanhos_pizza_ifood || '|' || id_grupo_opcoes_massas_pizza_ifood || '|' || "
                                       "id_grupo_opcoes_bordas_pizza_ifood || '|' || id_grupo_opcoes_sabores_pizza_ifood FROM prod_subgrupo "
                                       "WHERE id_prod_subgrupo = '%1'")
                            .arg(sub);
    const QString antes = coluna(ids);
    ASSERT_FALSE(antes.isEmpty()) << "one id missing makes the whole text null";
    // The first of the joined ids is the pizza's item id, the key under which the fake keeps the
    // pizza.
    EXPECT_TRUE(antes.startsWith(QString::fromStdString(pizzas.begin()->first) + QLatin1Char('|')));
    for (const char* sabor : {"f-cal", "f-mus", "f-por", "f-p"})
        EXPECT_EQ(coluna(QStringLiteral("SELECT id_topping_pizza_ifood FROM prod_composicao_item WHERE id_prod_composicao_item = '%1'")
                             .arg(QLatin1String(sabor))),
                  QString::fromStdString(opcoes[std::string("S") + sabor]["id"].get<std::string>()));

    // Pushed again: the same pizza and ids.
    venderPizza(true);
    ASSERT_EQ(sincronizar(), QString());
    EXPECT_EQ(catalogo->pizzas("m-1").size(), 1u);
    EXPECT_EQ(coluna(ids), antes);
    // One PUT for each successful push. The attempt without a crust group sent none, as it stopped
    // before the request.
    EXPECT_EQ(fake->contar("PUT", kLoja + "/items"), 2u);

    // An empty answer fails and keeps the row.
    venderPizza(true);
    // A 200 without a body is a failure here, unlike the plain writes answered with 204, since the
    // pizza's push has to find its answer in the body.
    fake->roteirizar("PUT", kLoja + "/items", {FakeIFood::Falha::corpo, {}, {}, "", 200});
    EXPECT_EQ(sincronizar(), QStringLiteral("Não foi possível sincronizar o produto do tipo pizza."));
    EXPECT_EQ(fila->count(), 1);

    // Switched off: its category goes and every pizza id with it.
    const std::string categoria = antes.split(QLatin1Char('|'))[2].toStdString();
    ASSERT_TRUE(catalogo->categorias("m-1").count(categoria));
    venderPizza(false);
    // Both sizes have to be off, because the subgroup stays on iFood while one of its
    // multi-flavour products is sold there.
    db().execute(QStringLiteral("UPDATE produto SET vendido_no_ifood = 0 WHERE id_produto = 'pizzap'"));
    ASSERT_EQ(sincronizar(), QString());
    EXPECT_FALSE(catalogo->categorias("m-1").count(categoria));
    // Reads the value directly instead of through coluna, which would show NULL and an empty text
    // alike.
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT id_prod_subgrupo_ifood FROM prod_subgrupo WHERE id_prod_subgrupo = ?"), {sub}).isNull());
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT id_item_pizza_ifood FROM prod_subgrupo WHERE id_prod_subgrupo = ?"), {sub}).isNull());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM prod_composicao_item WHERE id_topping_pizza_ifood IS NOT NULL")).toInt(), 0);
    EXPECT_EQ(fila->count(), 0) << "the push's own writes queue nothing";
}

// The pizza ids that no longer serve: a subgroup keeps its seven while one of its multi-flavour
// products is sold on iFood, but a product of it no longer sold there loses its own id and its
// flavours' topping ids all the same; with no subgroup on iFood nothing is touched.
TEST_F(CatalogoIFoodTest, OsIdsDePizzaSemUsoSaemSoDoQueNaoEVendidoNoIFood)
{
    const QString sub = coluna(QStringLiteral("SELECT id_prod_subgrupo FROM produto WHERE id_produto = 'pizza'"));
    produto(QStringLiteral("pizzap"), QStringLiteral("Pizza pequena"), 0, EnumTipoProdutoComposicao::multissabor);
    db().execute(QStringLiteral("INSERT INTO prod_composicao_item (id_prod_composicao_item, data_hora_criado, id_produto_composto, id_produto_item, qtd) "
                                "VALUES ('f-p', ?, 'pizzap', 'mussarela', 1)"),
                 {DbTime::nowText()});
    // The large pizza is sold and the small one is not, yet both hold an iFood id, so the cases
    // can tell which ids are kept and which are cleared.
    db().execute(QStringLiteral("UPDATE produto SET vendido_no_ifood = 1, id_produto_ifood = 'ip-grande' WHERE id_produto = 'pizza'"));
    db().execute(QStringLiteral("UPDATE produto SET vendido_no_ifood = 0, id_produto_ifood = 'ip-pequena' WHERE id_produto = 'pizzap'"));
    // Gives each composition item a topping id built from its own id, for example "t-f-p", so
    // there is something to clear in both pizzas.
    db().execute(QStringLiteral("UPDATE prod_composicao_item SET id_topping_pizza_ifood = 't-' || id_prod_composicao_item"));
    db().execute(QStringLiteral("DELETE FROM sincronizacao_ifood"));
    auto produtos = std::make_shared<ProdutoRepositoryLocal>();
    // The service is called directly with its collaborators; no push and no request to the fake
    // takes part in this test.
    ProdutoService servico(produtos);
    ProdGrupoService grupos(std::make_shared<ProdGrupoRepositoryLocal>());
    ProdComposicaoItemService composicoes(std::make_shared<ProdComposicaoItemRepositoryLocal>(produtos));
    // Joins the seven ids in a fixed order with "-" for a NULL, so one text shows which are left:
    // "sabcdef" is all seven, "-abcdef" lacks just the subgroup's own id.
    const auto idsDoSubgrupo = [&] {
        return coluna(QStringLiteral("SELECT COALESCE(id_prod_subgrupo_ifood, '-') || COALESCE(id_item_pizza_ifood, '-') || "
                                     "COALESCE(id_item_product_pizza_ifood, '-') || COALESCE(id_grupo_opcoes_tamanhos_pizza_ifood, '-') || "
                                     "COALESCE(id_grupo_opcoes_massas_pizza_ifood, '-') || COALESCE(id_grupo_opcoes_bordas_pizza_ifood, '-') || "
                                     "COALESCE(id_grupo_opcoes_sabores_pizza_ifood, '-') FROM prod_subgrupo WHERE id_prod_subgrupo = '%1'")
                          .arg(sub));
    };
    const auto idProduto = [&](const char* id) {
        return coluna(QStringLiteral("SELECT COALESCE(id_produto_ifood, '-') FROM produto WHERE id_produto = '%1'").arg(QLatin1String(id)));
    };
    const auto toppings = [&](const char* id) {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM prod_composicao_item WHERE id_produto_composto = ? AND id_topping_pizza_ifood IS NOT NULL"),
                           {QString::fromLatin1(id)})
            .toInt();
    };
    const int toppingsDaGrande = toppings("pizza");
    // If the large pizza had no toppings, the cases that expect them to be kept would pass with 0
    // on both sides.
    ASSERT_GT(toppingsDaGrande, 0);

    struct Caso {
        const char* nome;
        const char* preparar;  // SQL run first
        QString subgrupo;      // its seven ids, "-" for each one cleared
        QString grande, pequena;
        int toppingsGrande, toppingsPequena;
    };
    // The rows depend on their order, since each starts from what the one before left. The first
    // removes the id from all subgroups, so nothing is cleared. The second sets it to 's', and the
    // unsold small pizza loses its id and its one topping. The third stops selling the large pizza
    // too, which clears everything that remained.
    const std::vector<Caso> casos = {
        {"no subgroup on iFood", "UPDATE prod_subgrupo SET id_prod_subgrupo_ifood = NULL", QStringLiteral("-abcdef"), QStringLiteral("ip-grande"),
         QStringLiteral("ip-pequena"), toppingsDaGrande, 1},
        {"one product still sold", "UPDATE prod_subgrupo SET id_prod_subgrupo_ifood = 's'", QStringLiteral("sabcdef"), QStringLiteral("ip-grande"),
         QStringLiteral("-"), toppingsDaGrande, 0},
        {"none sold any more", "UPDATE produto SET vendido_no_ifood = 0 WHERE id_produto = 'pizza'", QStringLiteral("-------"), QStringLiteral("-"),
         QStringLiteral("-"), 0, 0},
    };
    // Set once before the loop and not per case, so the six letters also show that the first two
    // cases leave these ids alone.
    db().execute(QStringLiteral("UPDATE prod_subgrupo SET id_item_pizza_ifood = 'a', id_item_product_pizza_ifood = 'b', id_grupo_opcoes_tamanhos_pizza_ifood = 'c', "
                                "id_grupo_opcoes_massas_pizza_ifood = 'd', id_grupo_opcoes_bordas_pizza_ifood = 'e', "
                                "id_grupo_opcoes_sabores_pizza_ifood = 'f' WHERE id_prod_subgrupo = ?"),
                 {sub});
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db().execute(QString::fromLatin1(c.preparar));
        servico.limparIdsPizzaInutilizados(grupos, composicoes);
        EXPECT_EQ(idsDoSubgrupo(), c.subgrupo);
        EXPECT_EQ(idProduto("pizza"), c.grande);
        EXPECT_EQ(idProduto("pizzap"), c.pequena);
        EXPECT_EQ(toppings("pizza"), c.toppingsGrande);
        EXPECT_EQ(toppings("pizzap"), c.toppingsPequena);
    }
    // Nothing empties the queue after the delete that precedes the loop, so this covers the three
    // calls and the SQL run before each of them.
    EXPECT_EQ(fila->count(), 0) << "the clearing queues nothing";
}
