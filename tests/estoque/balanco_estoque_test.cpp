/*
 * Checks stock counts on a device without the centralised base, from table rows up to the editor's
 * stores. The repository tests write and read counts directly, the store tests need no database,
 * and the service tests go through saveOrUpdate and deleteRecord with their validation. A count
 * may be changed while pending; finalising it turns the counted quantities into stock adjustments,
 * and after that it is fixed. Several tests edit rows with raw SQL between two calls to create a
 * state such as a deleted product or an intervening sale.
 */
#include <gtest/gtest.h>

#include "balanco_fixture.h"
#include "db_test.h"
#include "modules/estoque/submodules/balanco_estoque/repositories/balanco_estoque_repository_local.h"
#include "modules/estoque/submodules/balanco_estoque/services/balanco_estoque_service.h"
#include "modules/estoque/submodules/balanco_estoque/services/balanco_estoque_sinc_service.h"
#include "modules/estoque/submodules/balanco_estoque/stores/balanco_estoque_store.h"
#include "modules/produto/repositories/prod_ajuste_estoque_repository_local.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/produto/services/produto_service.h"
#include "modules/produto/stores/produto_store.h"
#include "shared/repositories/base_centralizada_context.h"

using namespace balanco_teste;

namespace {

// Turns an AppException into its message so that a test can compare it in one line. No exception
// gives a null QString, which compares equal to an empty one, so cases that should succeed expect
// QString(). Other exception types pass through and fail the test.
template <typename Fn>
QString falha(Fn&& fn)
{
    try {
        fn();
    } catch (const AppException& e) {
        return e.message();
    }
    return {};
}

// Reports the centralised base as off, yet still supplies a device id, because adjustments written
// locally are stamped with it.
class Dispositivo : public IBaseCentralizadaContext {
public:
    bool ativada() const override { return false; }
    QString idDispositivo() const override { return QStringLiteral("dispositivo-7"); }
};

// Gives each test its own repository and service over the database prepared by DbTest. Tests use
// repo directly to set up or inspect rows and service when the business rules matter.
class BalancoEstoqueTest : public DbTest {
protected:
    std::shared_ptr<BalancoEstoqueRepositoryLocal> repo = std::make_shared<BalancoEstoqueRepositoryLocal>();
    std::shared_ptr<BalancoEstoqueService> service;

    void SetUp() override
    {
        DbTest::SetUp();
        BaseCentralizadaContext::install(std::make_shared<Dispositivo>());
        // With no synchronisation service, finalising computes and stores its adjustments here.
        service = std::make_shared<BalancoEstoqueService>(repo, std::make_shared<ProdutoService>(std::make_shared<ProdutoRepositoryLocal>()),
                                                          std::make_shared<ProdAjusteEstoqueRepositoryLocal>(), nullptr);
    }
    // Saves through the repository, skipping the service's validation, and returns the same copy
    // that was handed to save, whose id the caller then uses to read the row back.
    BalancoEstoqueDto salvo(BalancoEstoqueDto b)
    {
        repo->save(b);
        return b;
    }
};

// ---- records and tables ----

TEST_F(BalancoEstoqueTest, StatesAreStoredAsZeroAndOneAndAnUnknownIntegerFailsTheRead)
{
    // The product row has to exist first because the count's items refer to it by foreign key.
    inserir(db(), {QStringLiteral("p1")});
    const BalancoEstoqueDto b = salvo(balanco({item(QStringLiteral("p1"), 1)}));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT status FROM balanco_estoque")).toInt(), 0);
    EXPECT_EQ(repo->getById(b.base.id)->status, EnumStatusBalancoEstoque::pendente);
    // 7 matches neither state. The read as a whole fails with a conversion error instead of
    // skipping the row or falling back to pending.
    db().execute(QStringLiteral("UPDATE balanco_estoque SET status = 7"));
    EXPECT_EQ(falha([&] { repo->getAll(); }), QStringLiteral("Erro ao converter valores."));
}

TEST_F(BalancoEstoqueTest, OnlyTheZeroGroupDescribedTodosIsDropped)
{
    inserir(db(), {QStringLiteral("p1")});
    const QString zero = QString::fromLatin1(BalancoEstoqueRepositoryLocal::kIdGrupoTodos);
    struct Caso {
        GrupoBalancoEstoqueDto grupo;
        QString gravado;
    } casos[] = {
        {{zero, QStringLiteral("Todos")}, QStringLiteral("[]")},
        {{zero, QStringLiteral("TODOS")}, QStringLiteral("[]")},
        {{zero, QStringLiteral("Bebidas")}, QStringLiteral("[{\"id\":\"%1\",\"descricao\":\"Bebidas\"}]").arg(zero)},
        {{QStringLiteral("g1"), QStringLiteral("todos")}, QStringLiteral("[{\"id\":\"g1\",\"descricao\":\"todos\"}]")},
    };
    for (const Caso& c : casos) {
        BalancoEstoqueDto b = balanco({item(QStringLiteral("p1"), 1)});
        b.grupos = {c.grupo};
        repo->save(b);
        // Rows from earlier cases stay in the table, so the query has to select by the id of this
        // case's count.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT grupos FROM balanco_estoque WHERE id_balanco_estoque = ?"), {*b.base.id}).toString(), c.gravado)
            << c.grupo.descricao.toStdString();
    }
}

// A count whose items are all marked deleted used to be stored and then never read back.
TEST_F(BalancoEstoqueTest, ACountNeedsALiveItemAndNoNegativeQuantity)
{
    inserir(db(), {QStringLiteral("p1"), QStringLiteral("Farinha")});
    // A deleted item does not count as an item: a list holding just this one gets the same error
    // as an empty list.
    BalancoEstoqueItemDto apagado = item(QStringLiteral("p1"), 2);
    apagado.base.dataHoraDeletado = QDateTime::currentDateTime();
    struct Caso {
        const char* nome;
        std::vector<BalancoEstoqueItemDto> itens;
        QString erro;
    } casos[] = {
        {"sem itens", {}, QStringLiteral("O balanço de estoque deve conter pelo menos um item.")},
        {"so apagados", {apagado}, QStringLiteral("O balanço de estoque deve conter pelo menos um item.")},
        {"negativo", {item(QStringLiteral("p1"), -0.5, 0, QStringLiteral("Farinha"))},
         QStringLiteral("A quantidade de estoque do produto \"Farinha\" deve ser maior ou igual a zero.")},
        {"zero", {item(QStringLiteral("p1"), 0)}, QString()},
    };
    // The last case expects no error: zero is a valid counted quantity, for a product that has run
    // out.
    for (Caso& c : casos) {
        BalancoEstoqueDto b = balanco(c.itens);
        EXPECT_EQ(falha([&] { service->saveOrUpdate(b); }), c.erro) << c.nome;
    }
    // Of the four cases just "zero" was stored, so a rejected count leaves neither a header row
    // nor item rows.
    EXPECT_EQ(contar(db(), QStringLiteral("balanco_estoque")), 1);
    EXPECT_EQ(contar(db(), QStringLiteral("balanco_estoque_item")), 1);
}

TEST_F(BalancoEstoqueTest, AFinalisedCountCanNeitherChangeNorBeDeleted)
{
    inserir(db(), {QStringLiteral("p1"), {}, QStringLiteral("UN"), 3});
    // Counting 5 against a stock of 3 writes one adjustment of +2. The checks at the end confirm
    // that the refused calls added no second one.
    BalancoEstoqueDto b = service->saveOrUpdate(balanco({item(QStringLiteral("p1"), 5)}, EnumStatusBalancoEstoque::finalizado));
    BalancoEstoqueDto mudado = *repo->getById(b.base.id);
    mudado.itens[0].qtdEstoque = 9;
    EXPECT_EQ(falha([&] { service->saveOrUpdate(mudado); }), QStringLiteral("Não é possível alterar um balanço de estoque finalizado."));
    // Handing the record in as pending does not reopen it: the stored state decides, not the one
    // in the argument. The same holds for the deletion below.
    mudado.status = EnumStatusBalancoEstoque::pendente;
    EXPECT_EQ(falha([&] { service->saveOrUpdate(mudado); }), QStringLiteral("Não é possível alterar um balanço de estoque finalizado."));
    EXPECT_EQ(falha([&] { service->deleteRecord(mudado); }), QStringLiteral("Não é possível excluir um balanço de estoque finalizado."));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT qtd_estoque FROM balanco_estoque_item")).toDouble(), 5);
    EXPECT_EQ(contar(db(), QStringLiteral("prod_ajuste_estoque")), 1);
    EXPECT_DOUBLE_EQ(estoque(db(), QStringLiteral("p1")), 5);
}

TEST_F(BalancoEstoqueTest, GetFullPagesCountsAndKeepsDeletedOrMissingProducts)
{
    // 600 distinct products: more than one product read.
    std::vector<BalancoEstoqueItemDto> muitos;
    // The ids m0 to m599 get one item each, so putting the products back on the items takes
    // several reads, whose results must all reach the right item.
    for (int k = 0; k < 600; ++k) {
        inserir(db(), {QStringLiteral("m%1").arg(k)});
        muitos.push_back(item(QStringLiteral("m%1").arg(k), k));
    }
    inserir(db(), {QStringLiteral("apagado"), QStringLiteral("Queijo minas")});
    BalancoEstoqueDto antigo = balanco(muitos);
    // The creation times are set by hand, a month apart, because the reads below rely on the
    // newest count coming first.
    antigo.base.dataHoraCriado = QDateTime(QDate(2026, 2, 1), QTime(8, 0));
    repo->save(antigo);
    BalancoEstoqueDto novo = balanco({item(QStringLiteral("apagado"), 1), item(QStringLiteral("sumiu"), 2)});
    novo.base.dataHoraCriado = QDateTime(QDate(2026, 3, 1), QTime(8, 0));
    // "sumiu" has no product row, so the foreign key would refuse the item. Enforcement is off for
    // this one save and on again straight after.
    db().execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    repo->save(novo);
    db().execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    db().execute(QStringLiteral("UPDATE produto SET data_hora_deletado = '2026-03-02T00:00:00.000' WHERE id_produto = 'apagado'"));

    // The limit applies to counts, not to item rows: a limit of 1 still returns both items here,
    // and all 600 of the older count further down.
    QueryOptions um;
    um.limit = 1;
    const auto primeiro = repo->getFull(um);
    ASSERT_EQ(primeiro.size(), 1u);
    EXPECT_EQ(primeiro[0].base.id, novo.base.id);
    ASSERT_EQ(primeiro[0].itens.size(), 2u);
    QHash<QString, QString> descricoes;
    // The "-" marks a description without a value, so the id-only record for "sumiu" must have one
    // that is set but empty.
    for (const auto& i : primeiro[0].itens) descricoes.insert(*i.produto().base.id, i.produto().descricao.value_or(QStringLiteral("-")));
    EXPECT_EQ(descricoes.value(QStringLiteral("apagado")), QStringLiteral("Queijo minas"));
    EXPECT_EQ(descricoes.value(QStringLiteral("sumiu")), QString()) << "a product without row keeps the id-only record";

    QueryOptions segundo;
    segundo.limit = 1;
    segundo.offset = 1;
    const auto velho = repo->getFull(segundo);
    ASSERT_EQ(velho.size(), 1u);
    ASSERT_EQ(velho[0].itens.size(), 600u);
    // inserir was given just an id and uses it as the description too, so a product attached to
    // the wrong item would show up here.
    for (const auto& i : velho[0].itens) EXPECT_EQ(i.produto().descricao, i.produto().base.id);

    // Every item row deleted: the count's row is alive but it is not returned.
    db().execute(QStringLiteral("UPDATE balanco_estoque_item SET data_hora_deletado = '2026-03-03T00:00:00.000' WHERE id_balanco_estoque = ?"),
                 {*novo.base.id});
    // The newer count still has a live header row, but with no live item it is left out, and the
    // older one is what remains.
    const auto vivos = repo->getAll();
    ASSERT_EQ(vivos.size(), 1u);
    EXPECT_EQ(vivos[0].base.id, antigo.base.id);
}

TEST_F(BalancoEstoqueTest, ItemsOfOneProductShareItsRecordAndReplacingOneTouchesNoOther)
{
    inserir(db(), {QStringLiteral("p1"), QStringLiteral("Arroz"), QStringLiteral("KG")});
    inserir(db(), {QStringLiteral("p2"), QStringLiteral("Feijão")});
    // The item is saved with the description "x" while the product table says "Arroz", which later
    // shows where a read takes its product from.
    BalancoEstoqueDto velho = balanco({item(QStringLiteral("p1"), 1, 0, QStringLiteral("x")), item(QStringLiteral("p2"), 2)});
    velho.base.dataHoraCriado = QDateTime(QDate(2026, 2, 1), QTime(8, 0));
    repo->save(velho);
    // Two items for a product without a row test that the id-only record is shared as well.
    BalancoEstoqueDto novo = balanco({item(QStringLiteral("p1"), 3), item(QStringLiteral("sumiu"), 4), item(QStringLiteral("sumiu"), 5)});
    novo.base.dataHoraCriado = QDateTime(QDate(2026, 3, 1), QTime(8, 0));
    db().execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    repo->save(novo);
    db().execute(QStringLiteral("PRAGMA foreign_keys = ON"));

    std::vector<BalancoEstoqueDto> lidos = repo->getFull();
    ASSERT_EQ(lidos.size(), 2u);
    ASSERT_EQ(lidos[0].itens.size(), 3u);
    ASSERT_EQ(lidos[1].itens.size(), 2u);
    // Dereferences the search result unchecked, so the count must hold an item of that product. It
    // returns a copy of the item, and the copy still points to the same shared product record.
    const auto porId = [](const BalancoEstoqueDto& b, const char* id) {
        return *std::find_if(b.itens.begin(), b.itens.end(), [&](const BalancoEstoqueItemDto& i) { return i.produto().base.id == QLatin1String(id); });
    };
    const BalancoEstoqueItemDto arrozNovo = porId(lidos[0], "p1");
    const BalancoEstoqueItemDto arrozVelho = porId(lidos[1], "p1");
    // Compares pointers, not contents: two equal but separate records would fail.
    EXPECT_EQ(arrozNovo.produtoCompartilhado(), arrozVelho.produtoCompartilhado()) << "one record per product across the counts";
    EXPECT_EQ(arrozVelho.produto().descricao, QStringLiteral("Arroz")) << "the stored record, not the one the item was saved with";
    EXPECT_EQ(arrozVelho.produto().prodUnidade->descricao, QStringLiteral("KG"));
    std::vector<const ProdutoDto*> semRegistro;
    for (const BalancoEstoqueItemDto& i : lidos[0].itens)
        if (i.produto().base.id == QStringLiteral("sumiu")) semRegistro.push_back(i.produtoCompartilhado().get());
    ASSERT_EQ(semRegistro.size(), 2u);
    EXPECT_EQ(semRegistro[0], semRegistro[1]) << "a product without row: one id-only record too";

    // A record replaced on one item reaches neither the other items nor a copy of the count.
    const BalancoEstoqueDto copia = lidos[1];
    // This is a copy of the product, so changing its description leaves the shared record alone.
    // setProduto then gives the one item a record of its own instead of writing into the shared
    // one.
    ProdutoDto outro = arrozVelho.produto();
    outro.descricao = QStringLiteral("Arroz parboilizado");
    for (BalancoEstoqueItemDto& i : lidos[1].itens)
        if (i.produto().base.id == QStringLiteral("p1")) i.setProduto(outro);
    EXPECT_EQ(porId(lidos[1], "p1").produto().descricao, QStringLiteral("Arroz parboilizado"));
    EXPECT_EQ(porId(lidos[0], "p1").produto().descricao, QStringLiteral("Arroz"));
    // copia was taken before the replacement and still points to the old record.
    EXPECT_EQ(porId(copia, "p1").produto().descricao, QStringLiteral("Arroz"));
}

TEST_F(BalancoEstoqueTest, FiltrarByPeriodStatesAndProduct)
{
    inserir(db(), {QStringLiteral("p1")});
    inserir(db(), {QStringLiteral("p2")});
    const auto em = [](int dia) { return QDateTime(QDate(2026, 4, dia), QTime(9, 0)); };
    // Three counts at 9:00 on days 1, 5 and 9; the middle one is the finalised one and the one
    // that has both products.
    struct Gravado {
        int dia;
        EnumStatusBalancoEstoque status;
        std::vector<QString> produtos;
    } gravados[] = {{1, EnumStatusBalancoEstoque::pendente, {QStringLiteral("p1")}},
                    {5, EnumStatusBalancoEstoque::finalizado, {QStringLiteral("p1"), QStringLiteral("p2")}},
                    {9, EnumStatusBalancoEstoque::pendente, {QStringLiteral("p2")}}};
    for (const Gravado& g : gravados) {
        std::vector<BalancoEstoqueItemDto> itens;
        for (const QString& p : g.produtos) itens.push_back(item(p, 1));
        BalancoEstoqueDto b = balanco(itens, g.status);
        b.base.dataHoraCriado = em(g.dia);
        repo->save(b);
    }
    // Reduces a result to the days of its counts in the order returned, so one comparison covers
    // both which counts were found and how they are sorted.
    const auto dias = [](const std::vector<BalancoEstoqueDto>& r) {
        std::vector<int> d;
        for (const auto& b : r) d.push_back(b.base.dataHoraCriado->date().day());
        return d;
    };
    using S = EnumStatusBalancoEstoque;
    // Absent dates, an absent product and an empty list of states each mean no restriction; the
    // newest count comes first.
    EXPECT_EQ(dias(repo->filtrar(std::nullopt, std::nullopt, std::nullopt, {})), (std::vector<int>{9, 5, 1}));
    EXPECT_EQ(dias(repo->filtrar(em(2), std::nullopt, std::nullopt, {})), (std::vector<int>{9, 5}));
    // Day 1 is found although the period starts at exactly its creation time, so the start is
    // inclusive. Day 5 drops out by its state.
    EXPECT_EQ(dias(repo->filtrar(em(1), em(5), std::nullopt, {S::pendente})), (std::vector<int>{1}));
    EXPECT_EQ(dias(repo->filtrar(std::nullopt, std::nullopt, std::nullopt, {S::finalizado, S::pendente})), (std::vector<int>{9, 5, 1}));
    ProdutoDto p2 = ProdutoDto::novo();
    p2.base.id = QStringLiteral("p2");
    const auto comP2 = repo->filtrar(std::nullopt, std::nullopt, p2, {});
    EXPECT_EQ(dias(comP2), (std::vector<int>{9, 5}));
    // The product filter also narrows the items: the count of day 5 was saved with p1 and p2 but
    // comes back with one item.
    EXPECT_EQ(comP2[1].itens.size(), 1u);
    EXPECT_EQ(falha([&] { repo->filtrar(em(6), em(5), std::nullopt, {}); }), QStringLiteral("Data inicial deve ser menor ou igual a data final."));
}

// ---- stores ----

TEST(BalancoEstoqueStoreTest, MergedItemsPerProductOrderedByDifference)
{
    // Builds a product with a chosen current stock, so the test can tell that figure from the
    // stock noted on the item.
    const auto produto = [](const QString& id, double estoque) {
        ProdutoDto p = ProdutoDto::novo();
        p.base.id = id;
        p.qtdEstoque = estoque;
        return p;
    };
    BalancoEstoqueDto d;
    // Differences -4, 2, 0, -1 and 7; "a" is counted twice (2 and 3 against 10).
    d.itens = {item(QStringLiteral("a"), 2, 10), item(QStringLiteral("b"), 6, 4), item(QStringLiteral("c"), 5, 5), item(QStringLiteral("d"), 1, 2),
               item(QStringLiteral("e"), 7, 0), item(QStringLiteral("a"), 3, 99)};
    // The product's own stock is set to 0 while the items keep theirs. The differences must come
    // from the item: "b" gives 6 - 4 = 2, where the product's stock would give 6.
    for (auto& i : d.itens) i.setProduto(produto(*i.produto().base.id, 0));
    BalancoEstoqueItemDto apagado = item(QStringLiteral("f"), 50, 0);
    apagado.base.dataHoraDeletado = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
    d.itens.push_back(apagado);
    auto store = BalancoEstoqueStoreFactory::fromDto(d);

    std::vector<std::pair<QString, double>> visto;
    for (const auto& i : store->itensAgrupados.peek()) visto.emplace_back(i->idProduto(), i->quebraEstoque.peek());
    // Shortages come first, largest first, then surpluses, largest first, then the products that
    // match. "a" merges to 2 + 3 - 10 = -5: the quantities add up, but the previous stock comes
    // from its first item, not from the 99 of the second. The deleted "f" is absent.
    const std::vector<std::pair<QString, double>> esperado{
        {QStringLiteral("a"), -5}, {QStringLiteral("d"), -1}, {QStringLiteral("e"), 7}, {QStringLiteral("b"), 2}, {QStringLiteral("c"), 0}};
    EXPECT_EQ(visto, esperado);
    // Merging leaves the single items alone: both entries for "a" keep their own quantity at
    // positions 0 and 5.
    EXPECT_EQ(store->itens.items()[0]->qtdEstoque.peek(), 2);
    EXPECT_EQ(store->itens.items()[5]->qtdEstoque.peek(), 3);
    EXPECT_TRUE(store->itens.items()[6]->isDeleted());
    // Deleting an item that is already deleted must keep its first deletion time.
    store->itens.items()[6]->delete_();
    EXPECT_EQ(store->itens.items()[6]->base.dataHoraDeletado, apagado.base.dataHoraDeletado);

    // The merged list follows the items: once none is alive it is empty, without a reload.
    for (const auto& i : store->itens.items()) i->delete_();
    EXPECT_TRUE(store->itensAgrupados.peek().empty());
}

TEST(BalancoEstoqueStoreTest, GroupsTextAndRefreshInPlace)
{
    // A new store has no groups, which the text presents as all groups being selected.
    auto store = BalancoEstoqueStoreFactory::novo();
    EXPECT_EQ(store->gruposDisplay.peek(), QStringLiteral("Todos os grupos selecionados"));
    EXPECT_EQ(store->status.peek(), EnumStatusBalancoEstoque::pendente);
    BalancoEstoqueDto d = store->toDto();
    d.base.dataHoraCriado = QDateTime(QDate(2026, 5, 1), QTime(10, 0));
    d.status = EnumStatusBalancoEstoque::finalizado;
    d.grupos = {{QStringLiteral("g1"), QStringLiteral("Bebidas")}, {QStringLiteral("g2"), QStringLiteral("Frios")}};
    d.itens = {item(QStringLiteral("p"), 1)};
    // Refreshes the existing store instead of building a new one, so state, date, groups and items
    // all have to change on the same object.
    store->atualizarInstanciaByDto(d);
    EXPECT_EQ(store->gruposDisplay.peek(), QStringLiteral("Bebidas, Frios"));
    EXPECT_EQ(store->status.peek(), EnumStatusBalancoEstoque::finalizado);
    EXPECT_EQ(store->dataCriacao(), *d.base.dataHoraCriado);
    EXPECT_EQ(store->itens.size(), 1u);
    // Unselecting a group leaves it in the list but takes it out of the text, which is worked out
    // again on the next read.
    store->grupos.items()[1]->selecionado = false;
    EXPECT_EQ(store->gruposDisplay.peek(), QStringLiteral("Bebidas"));
}

// ---- service ----

TEST_F(BalancoEstoqueTest, ProductsToCountAreNormalLiveOnesByFoldedDescription)
{
    // "Combo" differs from the others by its last value, 2, and is left out; "Apagado" is marked
    // deleted below and is left out too.
    const Produto produtos[] = {{QStringLiteral("1"), QStringLiteral("banana")},   {QStringLiteral("2"), QStringLiteral("Água")},
                                {QStringLiteral("3"), QStringLiteral("abacaxi")},  {QStringLiteral("4"), QStringLiteral("Abacate")},
                                {QStringLiteral("5"), QStringLiteral("Combo"), QStringLiteral("UN"), 0, {}, 2},
                                {QStringLiteral("6"), QStringLiteral("Apagado")}};
    for (const Produto& p : produtos) inserir(db(), p);
    db().execute(QStringLiteral("UPDATE produto SET data_hora_deletado = '2026-01-02T00:00:00.000' WHERE id_produto = '6'"));
    service->carregarProdutos();
    QStringList ordem;
    for (const ProdutoDto& p : service->produtos()) ordem << *p.descricao;
    // Accents are ignored but case is not: "Água" sorts as "Agua", and capitals come before small
    // letters, so it stands ahead of "abacaxi".
    EXPECT_EQ(ordem, (QStringList{QStringLiteral("Abacate"), QStringLiteral("Água"), QStringLiteral("abacaxi"), QStringLiteral("banana")}));
}

TEST_F(BalancoEstoqueTest, UncountedProductsHaveStockAreNotCountedAndAreInTheGroups)
{
    // Any stock other than zero qualifies, a negative one included, so "zero" is the product that
    // must not turn up in the results.
    const Produto produtos[] = {{QStringLiteral("zero"), {}, QStringLiteral("UN"), 0},
                                {QStringLiteral("negativo"), {}, QStringLiteral("UN"), -2},
                                {QStringLiteral("contado"), {}, QStringLiteral("UN"), 4},
                                {QStringLiteral("bebida"), {}, QStringLiteral("KG"), 1.5, QStringLiteral("Bebidas")}};
    for (const Produto& p : produtos) inserir(db(), p);
    service->carregarProdutos();
    // Sorts the ids because this test is about which products are found, not about their order.
    const auto ids = [](const std::vector<ProdutoDto>& ps) {
        QStringList r;
        for (const auto& p : ps) r << *p.base.id;
        r.sort();
        return r;
    };
    // The first argument lists group ids, where empty means all groups; the second lists products
    // already counted, which are left out.
    EXPECT_EQ(ids(service->buscarProdutosSemContagem({}, {QStringLiteral("contado")})), (QStringList{QStringLiteral("bebida"), QStringLiteral("negativo")}));
    EXPECT_EQ(ids(service->buscarProdutosSemContagem({idGrupo(db(), QStringLiteral("Bebidas"))}, {})), (QStringList{QStringLiteral("bebida")}));
    // With the other three given as counted, just "zero" remains, and a product without stock does
    // not ask to be added.
    EXPECT_FALSE(service->existeProdutosNaoAdicionados({}, {QStringLiteral("contado"), QStringLiteral("negativo"), QStringLiteral("bebida")}));
}

TEST_F(BalancoEstoqueTest, FinalisingSetsEachProductsStockToTheCountedQuantity)
{
    // For KG the adjustment is exact: 4 + 6.25 - 12.5 = -2.25. For UN the difference is rounded to
    // a whole number, halves away from zero: 2.5 - 2 = 0.5 becomes 1 and 1.5 - 2 = -0.5 becomes
    // -1. Rounding the counted quantity instead would turn 1.5 into 2 and give 0.
    struct Caso {
        Produto produto;
        std::vector<double> contados;
        double ajuste;
    } casos[] = {
        {{QStringLiteral("kg"), {}, QStringLiteral("KG"), 12.5}, {4, 6.25}, -2.25},
        {{QStringLiteral("meio-acima"), {}, QStringLiteral("UN"), 2}, {2.5}, 1},
        {{QStringLiteral("meio-abaixo"), {}, QStringLiteral("UN"), 2}, {1.5}, -1},
        {{QStringLiteral("igual"), {}, QStringLiteral("UN"), 7}, {7}, 0},
        {{QStringLiteral("negativo"), {}, QStringLiteral("UN"), -3}, {5}, 8},
    };
    std::vector<BalancoEstoqueItemDto> itens;
    for (const Caso& c : casos) {
        inserir(db(), c.produto);
        for (double q : c.contados) itens.push_back(item(c.produto.id, q, c.produto.estoque));
    }
    // A deleted item must not enter the sum; if it did, "igual" would count 107 instead of 7.
    BalancoEstoqueItemDto apagado = item(QStringLiteral("igual"), 100);
    apagado.base.dataHoraDeletado = QDateTime::currentDateTime();
    itens.push_back(apagado);
    // Saved pending first; then a sale moves "kg" before the count is finalised.
    BalancoEstoqueDto b = service->saveOrUpdate(balanco(itens));
    // The sale lowers "kg" from 12.5 to 11.5 after the count noted its previous stock, so
    // finalising has to use the current stock and not the noted one.
    db().execute(QStringLiteral("INSERT INTO prod_ajuste_estoque (id_prod_ajuste_estoque, data_hora_criado, id_produto, id_dispositivo, qtd_ajuste) "
                                "VALUES ('venda', '2026-01-01T00:00:00.000', 'kg', 'x', -1)"));
    b = *repo->getById(b.base.id);
    b.status = EnumStatusBalancoEstoque::finalizado;
    const BalancoEstoqueDto f = service->saveOrUpdate(b);

    EXPECT_EQ(db().scalar(QStringLiteral("SELECT status FROM balanco_estoque")).toInt(), 1);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.produto.id.toStdString());
        const auto linhas = db().query(QStringLiteral("SELECT qtd_ajuste, id_dispositivo FROM prod_ajuste_estoque WHERE id_produto = ? AND "
                                                      "id_prod_ajuste_estoque <> 'venda'"),
                                       {c.produto.id});
        // One adjustment per product, even for "kg" with its two items and for "igual", whose
        // adjustment is 0.
        ASSERT_EQ(linhas.size(), 1u);
        EXPECT_EQ(linhas[0].text(u"id_dispositivo"), QStringLiteral("dispositivo-7"));
        // After the sale "kg" needs 10.25 - 11.5 = -1.25, which is the table's -2.25 plus 1.
        const double ajuste = c.produto.id == QStringLiteral("kg") ? c.ajuste + 1 : c.ajuste;
        EXPECT_DOUBLE_EQ(linhas[0].real(u"qtd_ajuste"), ajuste);
        EXPECT_DOUBLE_EQ(estoque(db(), c.produto.id), c.produto.estoque + (c.produto.id == QStringLiteral("kg") ? -1 : 0) + ajuste);
    }
    // 12.5 - 1 - 1.25 = 10.25, the sum of the two counted quantities.
    EXPECT_DOUBLE_EQ(estoque(db(), QStringLiteral("kg")), 10.25);
    EXPECT_EQ(f.status, EnumStatusBalancoEstoque::finalizado);
}

TEST_F(BalancoEstoqueTest, AMissingOrDeletedProductLeavesEverythingAsItWas)
{
    // One product stays valid, to show that it is not adjusted when the other one fails.
    inserir(db(), {QStringLiteral("vivo"), {}, QStringLiteral("UN"), 5});
    inserir(db(), {QStringLiteral("apagado"), {}, QStringLiteral("UN"), 5});
    BalancoEstoqueDto b = service->saveOrUpdate(balanco({item(QStringLiteral("vivo"), 1), item(QStringLiteral("apagado"), 1)}));
    db().execute(QStringLiteral("UPDATE produto SET data_hora_deletado = '2026-01-02T00:00:00.000' WHERE id_produto = 'apagado'"));
    b.status = EnumStatusBalancoEstoque::finalizado;
    EXPECT_EQ(falha([&] { service->saveOrUpdate(b); }), QStringLiteral("Produto não encontrado."));
    // The change of state and the adjustments stand or fall together: the count is still pending,
    // and "vivo" keeps its 5 although its own adjustment could have been computed.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT status FROM balanco_estoque")).toInt(), 0);
    EXPECT_EQ(contar(db(), QStringLiteral("prod_ajuste_estoque")), 0);
    EXPECT_DOUBLE_EQ(estoque(db(), QStringLiteral("vivo")), 5);
    // Still pending and editable: a corrected count finalises.
    b = *repo->getById(b.base.id);
    // Marking the item of the missing product as deleted takes it out of the calculation, so the
    // rest can be finalised and "vivo" goes from 5 to 1.
    for (auto& i : b.itens)
        if (i.produto().base.id == QStringLiteral("apagado")) i.base.dataHoraDeletado = QDateTime::currentDateTime();
    b.status = EnumStatusBalancoEstoque::finalizado;
    service->saveOrUpdate(b);
    EXPECT_DOUBLE_EQ(estoque(db(), QStringLiteral("vivo")), 1);
}

TEST_F(BalancoEstoqueTest, PendingSavesInsertThenUpdateAndSoftDeleteRemovedItems)
{
    inserir(db(), {QStringLiteral("p1")});
    inserir(db(), {QStringLiteral("p2")});
    BalancoEstoqueDto b = service->saveOrUpdate(balanco({item(QStringLiteral("p1"), 1), item(QStringLiteral("p2"), 2)}));
    // Saving fills in the creation time. The record returned is edited below, so the second save
    // has to update the same count.
    ASSERT_TRUE(b.base.dataHoraCriado);
    // One save covers three kinds of change: an item removed, one changed from 2 to 3, and a new
    // one of 4.
    b.itens[0].base.dataHoraDeletado = QDateTime::currentDateTime();
    b.itens[1].qtdEstoque = 3;
    BalancoEstoqueItemDto novo = item(QStringLiteral("p1"), 4);
    // A new item is linked to its count by hand before it joins the list.
    novo.idBalancoEstoque = *b.base.id;
    b.itens.push_back(novo);
    service->saveOrUpdate(b);
    EXPECT_EQ(contar(db(), QStringLiteral("balanco_estoque")), 1);
    // The two original rows plus the new one: the removed item keeps its row and gets a deletion
    // time.
    EXPECT_EQ(contar(db(), QStringLiteral("balanco_estoque_item")), 3);
    EXPECT_EQ(contar(db(), QStringLiteral("balanco_estoque_item"), QStringLiteral("data_hora_deletado IS NOT NULL")), 1);
    const auto lido = *repo->getById(b.base.id);
    double soma = 0;
    for (const auto& i : lido.itens) soma += i.qtdEstoque;
    // 3 + 4 = 7: the live items are read back and the removed quantity of 1 is not.
    EXPECT_DOUBLE_EQ(soma, 7);
    EXPECT_EQ(contar(db(), QStringLiteral("prod_ajuste_estoque")), 0);
    service->deleteRecord(lido);
    EXPECT_TRUE(repo->getAll().empty());
    // Deleting the count marks its items as well, so no live item is left behind.
    EXPECT_EQ(contar(db(), QStringLiteral("balanco_estoque_item"), QStringLiteral("data_hora_deletado IS NULL")), 0);
}

}  // namespace
