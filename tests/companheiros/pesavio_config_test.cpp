/*
 * Checks the weighing app's settings and their products at two levels: the service and repository
 * reading and writing a database file, and the controller that applies the selection rules before
 * saving. The fixture seeds four catalogue products and builds the services, and each controller
 * it hands out takes its search results from a shared queue. Tests change a settings object or a
 * controller, save, then compare a one-line summary of the products or a row count taken by SQL.
 * Encryption settings and catalogue rows must be in place before the first save.
 */
#include <gtest/gtest.h>

#include "component_test.h"
#include "db_test.h"
#include "modules/pesavio/controllers/pesavio_controller.h"
#include "modules/pesavio/pesavio_encrypter_aes.h"
#include "modules/produto/dtos/produto_dto.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/utils/instalacao_settings.h"
#include "sinc_loja.h"

namespace {

// Turns a failure into its message so a test can compare the text; "sem falha" means nothing was
// thrown. Only std::exception and its descendants are caught.
std::string falhaPesavio(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "sem falha";
}

// Runs the task to its end on the event loop; its failure is raised here.
void esperar(QCoro::Task<void> t)
{
    auto o = startTask(std::move(t));
    // A timeout is recorded as a failure but does not stop the helper.
    EXPECT_TRUE(waitUntil([&] { return o->done; }, 10000));
    // Rethrown on the caller's stack, which lets falhaPesavio() wrap an awaited save and read its
    // message.
    if (o->error) std::rethrow_exception(o->error);
}

// A product of the catalogue whose unit has `casas` decimal places.
ProdutoDto produtoPesavio(const QString& id, const QString& descricao, int casas)
{
    ProdutoDto p;
    p.base.id = id;
    p.descricao = descricao;
    ProdUnidadeDto u;
    // The selection rule goes by this number: in these tests 3 and 2 places pass as a main product
    // sold by weight, and 0 passes as the free buffet sold by unit.
    u.numeroCasasDecimais = casas;
    p.prodUnidade = SharedRef<ProdUnidadeDto>(u);
    return p;
}

// The weighing app's settings and products over a real database file.
class PesavioConfigTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        InstalacaoSettings::reload();
        // Set before any save or read, because the password column holds encrypted text.
        InstalacaoSettings::setValue(QStringLiteral("chaveAppsCompanheiros"), QStringLiteral("0123456789abcdef0123456789ABCDEF"));
        InstalacaoSettings::setValue(QStringLiteral("ivAppsCompanheiros"), QStringLiteral("iv-de-teste-1234"));
        auto& d = db();
        // The bare catalogue rows go in with foreign keys off. They must be on again afterwards:
        // the failed-save test counts on an unknown product being refused.
        d.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
        int codigo = 0;
        for (const auto& [id, descricao] : {std::pair{"kg", "Bufê a kg"}, {"livre", "Bufê Livre"}, {"kg2", "Marmita a kg"}, {"kg3", "Sopa a kg"}})
            sinc_test::inserir(d, QStringLiteral("produto"),
                               {{QStringLiteral("id_produto"), QString::fromLatin1(id)},
                                {QStringLiteral("descricao"), QString::fromUtf8(descricao)},
                                {QStringLiteral("codigo_produto"), ++codigo}});
        d.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        repositorio = std::make_shared<PesavioConfigRepositoryLocal>();
        servico = std::make_shared<PesavioConfigService>(repositorio, nullptr);
        // The linking service gets an empty context and no cloud, as nothing in these tests links
        // a device through it.
        vinculacao = std::make_shared<PesavioVinculacaoService>(std::make_shared<PesavioVinculacaoRepositoryLocal>(), nullptr,
                                                                [] { return ContextoVinculacao{}; });
    }
    void TearDown() override
    {
        InstalacaoSettings::reload();
        DbTest::TearDown();
    }
    // A controller whose product search gives the next of `escolhas`.
    std::shared_ptr<PesavioController> controlador()
    {
        return std::make_shared<PesavioController>(vinculacao, servico, [] {}, [this]() -> QCoro::Task<std::optional<ProdutoDto>> {
            std::optional<ProdutoDto> p;
            // With the queue empty the result stays empty too, which stands for a search left
            // without a choice.
            if (!escolhas.empty()) {
                p = escolhas.front();
                escolhas.erase(escolhas.begin());
            }
            co_return p;
        });
    }
    static PesavioProdutoDto item(const QString& id, const QString& produtoVendido, bool principal)
    {
        PesavioProdutoDto p;
        p.base.id = id;
        p.idProdutoVendido = produtoVendido;
        p.produtoPrincipal = principal;
        return p;
    }
    // "<produto>:<P|L>:<vivo|deletado|novo>" per product, in list order.
    static QString resumo(const PesavioConfigDto& c)
    {
        QStringList l;
        // isNew() is asked first, so an unsaved product reads "novo" even when it is also marked
        // deleted.
        for (const auto& p : c.produtos)
            l << QStringLiteral("%1:%2:%3")
                     .arg(p.idProdutoVendido, p.produtoPrincipal ? QStringLiteral("P") : QStringLiteral("L"),
                          p.base.isNew() ? QStringLiteral("novo") : p.deletado() ? QStringLiteral("deletado") : QStringLiteral("vivo"));
        return l.join(QLatin1Char(' '));
    }
    // The default condition "1" is true for each row, so soft-deleted rows are counted unless the
    // caller filters them out.
    int linhas(const QString& tabela, const QString& onde = QStringLiteral("1"))
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(tabela, onde)).toInt();
    }

    std::shared_ptr<PesavioConfigRepositoryLocal> repositorio;
    std::shared_ptr<PesavioConfigService> servico;
    std::shared_ptr<PesavioVinculacaoService> vinculacao;
    // Consumed from the front by the search callback, one per selecionarProduto() call, so the
    // order here must follow the order of the calls.
    std::vector<ProdutoDto> escolhas;
};

TEST_F(PesavioConfigTest, TheSettingsQueryFoldsItsProductsWithTheirDescriptionsDeletedOnesIncluded)
{
    PesavioConfigDto c;
    c.base.id = QStringLiteral("cfg-1");
    c.senha = QStringLiteral("4321");
    c.produtoBuffetLivreHabilitado = true;
    c.produtos = {item(QStringLiteral("pp-1"), QStringLiteral("kg"), true), item(QStringLiteral("pp-2"), QStringLiteral("livre"), false)};
    servico->saveOrUpdate(c);
    // Comparing encrypted texts works because the same key, IV and password give the same result.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT senha FROM config_pesavio")).toString(), PesavioEncrypterAes().encrypt(QStringLiteral("4321")));
    EXPECT_EQ(linhas(QStringLiteral("pesavio_produto"), QStringLiteral("id_config_pesavio = 'cfg-1'")), 2);

    // Main product replaced: the old row soft-deleted, the new one inserted, in one save; a
    // product stamped elsewhere that this file never held is inserted too.
    PesavioConfigDto lido = *servico->getFirst();
    EXPECT_EQ(resumo(lido), QStringLiteral("kg:P:vivo livre:L:vivo"));
    EXPECT_EQ(lido.produtos[0].descricaoProduto, QStringLiteral("Bufê a kg"));
    EXPECT_EQ(lido.senha, QStringLiteral("4321"));
    EXPECT_TRUE(lido.produtoBuffetLivreHabilitado);
    lido.produtos[0].setDeletado(true);
    lido.produtos.push_back(item(QStringLiteral("pp-3"), QStringLiteral("kg2"), true));
    // Unlike pp-3, this one already has a creation date and a deletion mark when it reaches the
    // save. A save that took the date to mean "already in this file" would try to update a row
    // that isn't there, and pp-4 would be lost.
    PesavioProdutoDto deFora = item(QStringLiteral("pp-4"), QStringLiteral("kg2"), true);
    deFora.base.dataHoraCriado = QDateTime::currentDateTime();
    deFora.setDeletado(true);
    lido.produtos.push_back(deFora);
    servico->saveOrUpdate(lido);
    const PesavioConfigDto depois = *servico->getFirst();
    // kg2 shows twice, pp-3 live and pp-4 deleted, because reading the settings leaves out
    // neither.
    EXPECT_EQ(resumo(depois), QStringLiteral("kg:P:deletado livre:L:vivo kg2:P:vivo kg2:P:deletado"));
    // Two old rows plus two new ones: replacing the main product removes no row from the table.
    EXPECT_EQ(linhas(QStringLiteral("pesavio_produto")), 4);

    // A row without products, and a deleted one: getFirst skips the deleted, getById finds it
    // only when deleted rows are asked for.
    db().execute(QStringLiteral("UPDATE config_pesavio SET data_hora_deletado = '2026-01-01T00:00:00.000'"));
    PesavioConfigDto vazio;
    vazio.base.id = QStringLiteral("cfg-2");
    vazio.senha = QStringLiteral("0000");
    servico->saveOrUpdate(vazio);
    const auto primeiro = servico->getFirst();
    ASSERT_TRUE(primeiro);
    EXPECT_EQ(primeiro->base.id, QStringLiteral("cfg-2"));
    EXPECT_TRUE(primeiro->produtos.empty());
    // Without the second argument a deleted row counts as not found.
    EXPECT_FALSE(servico->getById(QStringLiteral("cfg-1")));
    const auto apagado = servico->getById(QStringLiteral("cfg-1"), true);
    ASSERT_TRUE(apagado);
    EXPECT_EQ(apagado->produtos.size(), 4u);
    // The caller's condition joins the statement's with " AND ".
    QueryOptions o;
    o.where = QStringLiteral("config_pesavio.senha = ?");
    // The column holds encrypted text, so the argument has to be encrypted as well; the plain
    // password would match nothing.
    o.whereArgs = {PesavioEncrypterAes().encrypt(QStringLiteral("0000"))};
    EXPECT_EQ(repositorio->getFull(o).size(), 1u);
    o.deleted = true;
    // The same condition with the other password now finds cfg-1, the row deleted above, because
    // the options ask for deleted rows.
    o.whereArgs = {PesavioEncrypterAes().encrypt(QStringLiteral("4321"))};
    EXPECT_EQ(repositorio->getFull(o).size(), 1u);
}

TEST_F(PesavioConfigTest, ASaveThatFailsOnAProductLeavesTheRowAndItsProductsAsTheyWere)
{
    PesavioConfigDto c;
    c.base.id = QStringLiteral("cfg-1");
    c.senha = QStringLiteral("1111");
    c.produtos = {item(QStringLiteral("pp-1"), QStringLiteral("kg"), true)};
    servico->saveOrUpdate(c);
    PesavioConfigDto mudado = *servico->getFirst();
    mudado.senha = QStringLiteral("2222");
    mudado.produtos[0].setDeletado(true);
    mudado.produtos.push_back(item(QStringLiteral("pp-2"), QStringLiteral("nao-existe"), true));  // refused by its foreign key
    // The new password and the deletion of pp-1 are valid by themselves; they must be undone only
    // because pp-2, saved with them, is refused.
    EXPECT_NE(falhaPesavio([&] { servico->saveOrUpdate(mudado); }), "sem falha");
    const PesavioConfigDto lido = *servico->getFirst();
    EXPECT_EQ(lido.senha, QStringLiteral("1111"));
    EXPECT_EQ(resumo(lido), QStringLiteral("kg:P:vivo"));
    EXPECT_EQ(linhas(QStringLiteral("pesavio_produto")), 1);
    // A new record refused the same way leaves no settings row.
    PesavioConfigDto novo;
    novo.base.id = QStringLiteral("cfg-9");
    novo.senha = QStringLiteral("9999");
    novo.produtos = {item(QStringLiteral("pp-9"), QStringLiteral("nao-existe"), true)};
    EXPECT_NE(falhaPesavio([&] { servico->saveOrUpdate(novo); }), "sem falha");
    // The one row is cfg-1 from the first part; cfg-9 must not have stayed behind without its
    // product.
    EXPECT_EQ(linhas(QStringLiteral("config_pesavio")), 1);
    // The password that does not decrypt fails the read and is left as it is.
    db().execute(QStringLiteral("UPDATE config_pesavio SET senha = 'não é base64'"));
    EXPECT_NE(falhaPesavio([&] { servico->getFirst(); }), "sem falha");
    // Read by SQL, since getFirst() fails on this value.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT senha FROM config_pesavio")).toString(), QStringLiteral("não é base64"));
}

TEST_F(PesavioConfigTest, ChoosingProductsFollowsTheUnitRuleAndKeepsOneRowPerProduct)
{
    auto c = controlador();
    const ProdutoDto kg = produtoPesavio(QStringLiteral("kg"), QStringLiteral("Bufê a kg"), 3);
    const ProdutoDto kg2 = produtoPesavio(QStringLiteral("kg2"), QStringLiteral("Marmita a kg"), 3);
    const ProdutoDto kg3 = produtoPesavio(QStringLiteral("kg3"), QStringLiteral("Sopa a kg"), 2);
    const ProdutoDto livre = produtoPesavio(QStringLiteral("livre"), QStringLiteral("Bufê Livre"), 0);

    // The unit rule: the list is left as it was.
    const struct {
        bool principal;
        ProdutoDto p;
        const char* erro;
    } recusas[] = {{true, livre, "O produto selecionado deverá ser do tipo \"Kg\"."},
                   {false, kg, "O produto selecionado deverá ser do tipo \"Unidade\"."}};
    for (const auto& r : recusas) {
        // Both directions are refused: a product without decimal places as the main one, and one
        // sold by weight as the free buffet.
        EXPECT_EQ(falhaPesavio([&] { c->escolherProduto(r.principal, r.p); }), r.erro);
        EXPECT_TRUE(c->configStore.peek().produtos.empty());
    }
    // A refused choice must not make the form look edited.
    EXPECT_FALSE(c->formChanged);

    // The search gives nothing: nothing changes.
    esperar(c->selecionarProduto(true));
    EXPECT_TRUE(c->configStore.peek().produtos.empty());

    // Taken in this order: kg by the main selection, then livre by the free-buffet one.
    escolhas = {kg, livre};
    esperar(c->selecionarProduto(true));
    esperar(c->selecionarProduto(false));
    EXPECT_TRUE(c->formChanged);
    // The settings already have an id before their first save, and the chosen product takes it at
    // once, so the two can be written together.
    EXPECT_EQ(c->configStore.peek().produtos[0].idPesavioConfig, c->configStore.peek().base.id.value());
    EXPECT_EQ(c->produtoPrincipal()->descricaoProduto, QStringLiteral("Bufê a kg"));
    esperar(c->save());
    // A fresh controller drops what was in memory, so the next summary can only come from the
    // database.
    c = controlador();
    esperar(c->load());
    EXPECT_EQ(resumo(c->configStore.peek()), QStringLiteral("kg:P:vivo livre:L:vivo"));

    struct Passo {
        ProdutoDto p;
        const char* esperado;
    };
    // The steps are cumulative: the list expected after one is the starting list of the next, so
    // they cannot be reordered. kg keeps its place at the front because its row is saved and is
    // only marked or unmarked.
    const Passo passos[] = {
        {kg2, "kg:P:deletado livre:L:vivo kg2:P:novo"},   // the saved one marked, the new appended
        {kg, "kg:P:vivo livre:L:vivo"},                     // back: unmarked, the unsaved one gone
        {kg2, "kg:P:deletado livre:L:vivo kg2:P:novo"},
        {kg3, "kg:P:deletado livre:L:vivo kg3:P:novo"},     // B then C unsaved: only C stays
    };
    for (const Passo& p : passos) {
        SCOPED_TRACE(p.esperado);
        c->escolherProduto(true, p.p);
        EXPECT_EQ(resumo(c->configStore.peek()), QString::fromLatin1(p.esperado));
    }
    // kg is also a main product and comes earlier in the list, but it is marked deleted, so the
    // lookup passes over it.
    EXPECT_EQ(c->produtoPrincipal()->idProdutoVendido, QStringLiteral("kg3"));

    // Clearing keeps the row, marked deleted; a never-saved one is inserted already deleted.
    c->limparProduto(true);
    EXPECT_FALSE(c->produtoPrincipal());
    c->setProdutoBuffetLivreHabilitado(true);
    // No device is linked here, so the save goes through without a main product.
    esperar(c->save());
    EXPECT_EQ(resumo(*servico->getFirst()), QStringLiteral("kg:P:deletado livre:L:vivo kg3:P:deletado"));
    // Of the three rows only livre is still live.
    EXPECT_EQ(linhas(QStringLiteral("pesavio_produto"), QStringLiteral("data_hora_deletado IS NULL")), 1);
}

TEST_F(PesavioConfigTest, WithALinkedDeviceTheMainProductGoesOnlyForAnEnabledFreeBuffet)
{
    struct Caso {
        const char* nome;
        bool dispositivo, principal, livre, habilitado, salva;
    };
    // With a device linked, a save needs a main product, or a free-buffet product together with
    // its switch. The fourth case has the product but not the switch, the fifth the switch but not
    // the product, and both are refused. With no device, nothing is required.
    const Caso casos[] = {
        {"sem dispositivo, nada escolhido", false, false, false, false, true},
        {"dispositivo e produto principal", true, true, false, false, true},
        {"dispositivo, só o buffet livre habilitado", true, false, true, true, true},
        {"dispositivo, buffet livre desabilitado", true, false, true, false, false},
        {"dispositivo e nada escolhido", true, false, false, true, false},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        // A new controller for each case keeps choices from leaking into the next; the database is
        // shared, which is why the row count is taken before each save.
        auto c = controlador();
        c->setSenha(QStringLiteral("1234"));
        if (k.dispositivo) {
            // The device is put only in the controller's list, with no row in the table, so the
            // refusals show that the rule goes by that list.
            PesavioVinculacaoDto d;
            d.nomeDispositivo = QStringLiteral("Balança 1");
            c->dispositivos = std::vector<PesavioVinculacaoDto>{d};
        }
        if (k.principal) c->escolherProduto(true, produtoPesavio(QStringLiteral("kg"), QStringLiteral("Bufê a kg"), 3));
        if (k.livre) c->escolherProduto(false, produtoPesavio(QStringLiteral("livre"), QStringLiteral("Bufê Livre"), 0));
        c->setProdutoBuffetLivreHabilitado(k.habilitado);
        const int antes = linhas(QStringLiteral("config_pesavio"));
        const std::string erro = falhaPesavio([&] { esperar(c->save()); });
        if (k.salva) {
            EXPECT_EQ(erro, "sem falha");
            // These controllers have not loaded anything, so each successful save adds a settings
            // row of its own instead of updating an earlier one.
            EXPECT_EQ(linhas(QStringLiteral("config_pesavio")), antes + 1);
        } else {
            EXPECT_EQ(erro, "Para desvincular os produtos, é necessário remover todos os dispositivos vinculados.");
            EXPECT_EQ(linhas(QStringLiteral("config_pesavio")), antes);
            // A refused save must also end the loading state, or a page bound to it would stay
            // busy.
            EXPECT_FALSE(c->isLoading.peek());
        }
    }
    // The controller's text form never shows the password.
    auto c = controlador();
    c->setSenha(QStringLiteral("9876"));
    EXPECT_FALSE(c->toString().contains(QStringLiteral("9876")));
}

}  // namespace
