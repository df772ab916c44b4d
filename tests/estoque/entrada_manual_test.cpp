/*
 * Exercises the manual stock entry service against a test database: checking and rounding items,
 * searching loaded products, listing entries, and deleting an entry while reversing its stock. The
 * base fixture seeds products and writes finished entries through the same repository objects the
 * service holds, so the tests can act through the service and then check the tables with plain
 * SQL. A derived fixture switches the centralised base on and points it at a fake HTTP server,
 * which changes deletion: the rows written then come from the server's answer instead of local
 * reversals.
 */
#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "estoque_fixture.h"
#include "fake_http_server.h"
#include "modules/estoque/submodules/entrada/repositories/entrada_repository_local.h"
#include "modules/administrativo/sincronizacao/submodules/estoque/estoque_sinc_services.h"
#include "modules/estoque/submodules/entrada/stores/entrada_store.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_manual/services/entrada_manual_service.h"
#include "modules/fornecedor/repositories/fornecedor_repository_local.h"
#include "modules/produto/repositories/prod_ajuste_estoque_repository_local.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/produto/utils/filter_produto_by_text.h"
#include "shared/api/base_centralizada_api.h"
#include "shared/utils/instalacao_settings.h"

using namespace estoque_teste;
using Json = nlohmann::ordered_json;

namespace {

// Fixed clock handed to the service, so the deletion time it writes can be compared with a
// literal. Helpers and date filters count from the same instant.
const QDateTime kAgora(QDate(2026, 3, 5), QTime(14, 30));

class EntradaManualServiceTest : public DbTest {
protected:
    std::shared_ptr<EntradaRepositoryLocal> entradas = std::make_shared<EntradaRepositoryLocal>();
    std::shared_ptr<ProdAjusteEstoqueRepositoryLocal> ajustes = std::make_shared<ProdAjusteEstoqueRepositoryLocal>();
    FornecedorRepositoryLocal fornecedores;
    // Members are initialised in declaration order, so entradas and ajustes must stay above this
    // line; otherwise the service would receive pointers not yet constructed.
    EntradaManualService service{entradas, std::make_shared<ProdutoRepositoryLocal>(), ajustes, std::make_shared<EntradaSincService>(),
                                 [] { return kAgora; }};

    void SetUp() override
    {
        DbTest::SetUp();
        // The mix matters to the search test: p1 and p2 have barcodes, p3 has none, and p4 is
        // marked deleted below, which leaves three live products.
        produto(QStringLiteral("p1"), QStringLiteral("Leite Integral"), 1, QStringLiteral("7891000000017"));
        produto(QStringLiteral("p2"), QStringLiteral("Queijo Minas Padrão"), 2, QStringLiteral("7891000000024"));
        produto(QStringLiteral("p3"), QStringLiteral("Leite Desnatado"), 3, QString());
        produto(QStringLiteral("p4"), QStringLiteral("Leite Antigo"), 4, QString());
        db().execute(QStringLiteral("UPDATE produto SET data_hora_deletado = '2026-01-02T10:00:00.000' WHERE id_produto = 'p4'"));
    }

    void produto(const QString& id, const QString& descricao, int codigo, const QString& barras)
    {
        // Stock starts at 0, so any later value comes from adjustments alone. The unit, subgroup
        // and group are taken from whichever rows already exist, since no test depends on them.
        db().execute(QStringLiteral("INSERT INTO produto (id_produto, data_hora_criado, descricao, id_prod_unidade, id_prod_subgrupo, "
                                    "id_prod_grupo, origem_mercadoria, codigo_produto, qtd_estoque) VALUES (?, '2026-01-01T10:00:00.000', ?, "
                                    "(SELECT id_prod_unidade FROM prod_unidade LIMIT 1), (SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1), "
                                    "(SELECT id_prod_grupo FROM prod_grupo LIMIT 1), 0, ?, 0)"),
                     {id, descricao, codigo});
        // An empty barcode means no satellite row at all. The row id is derived from the product,
        // for example p1-cb, and so stays unique per product.
        if (!barras.isEmpty())
            db().execute(QStringLiteral("INSERT INTO prod_cod_barras (id_prod_cod_barras, data_hora_criado, id_produto, codigo_barra) "
                                        "VALUES (?, '2026-01-01T10:00:00.000', ?, ?)"),
                         {id + QStringLiteral("-cb"), id, barras});
    }

    // Builds a product in memory without storing it. The id has to match a seeded row when the
    // result is saved in an entry; casas sets how many decimals the service keeps in a quantity.
    ProdutoDto produtoDto(const QString& id, int casas = 0)
    {
        ProdutoDto p = ProdutoDto::novo();
        p.base.id = id;
        p.descricao = id;
        p.numeroCasasDecimaisEstoque = casas;
        return p;
    }

    // A manual entry stored as a finalisation leaves it: the entry, its items, one adjustment each.
    EntradaDto finalizada(const std::vector<std::pair<QString, double>>& itens)
    {
        FornecedorDto f;
        f.razaoSocial = QStringLiteral("Serra Azul Ltda");
        f.nomeFantasia = QStringLiteral("Serra Azul");
        f.cpfCnpj = QStringLiteral("12345678000199");
        fornecedores.save(f);
        EntradaDto e;
        e.dataHora = kAgora.addDays(-1);
        e.fornecedor = f;
        e.tipoEntrada = EnumTipoEntrada::manual;
        for (const auto& [id, qtd] : itens) {
            EntradaItemDto i;
            i.produto = produtoDto(id);
            i.quantidade = qtd;
            // With a unit cost of 2, an item of 5 units totals 10, the value the listing test
            // expects.
            i.precoCusto = 2;
            i.precoCustoTotal = 2 * qtd;
            e.itens.push_back(i);
        }
        entradas->save(e);
        // These adjustments are what bring the stock up from 0, for example to 5 for p1. They
        // carry the entry's id, which ties them to the entry when it is deleted.
        for (const auto& [id, qtd] : itens) {
            ProdAjusteEstoqueDto a;
            a.idProduto = id;
            a.idDispositivo = QStringLiteral("dispositivo-1");
            a.qtdAjuste = qtd;
            a.idEntrada = e.base.id;
            ajustes->save(a);
        }
        // Reads the entry back so that tests work with the stored form, not with the object
        // assembled above.
        return *entradas->getById(e.base.id, true);
    }

    double estoque(const QString& id) { return db().scalar(QStringLiteral("SELECT qtd_estoque FROM produto WHERE id_produto = ?"), {id}).toDouble(); }
    // Deletion here is a timestamp, not a removed row, so live rows are those without one. The
    // table name is spliced into the text because SQL cannot bind an identifier as a parameter.
    int vivos(const char* tabela)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE data_hora_deletado IS NULL").arg(QString::fromLatin1(tabela))).toInt();
    }
};

TEST_F(EntradaManualServiceTest, ItemsAreCheckedRoundedAndNeverMerged)
{
    auto entrada = EntradaFactory::newStore(EnumTipoEntrada::manual);
    struct Caso {
        double custo, quantidade;
        QString erro;
    };
    // The first case breaks both rules and expects the cost message, which fixes the order of the
    // checks. Infinity must hit the upper limit, while NaN must be refused as not greater than
    // zero, although every ordered comparison with NaN is false; a plain "quantity <= 0" test
    // would let it through.
    const std::vector<Caso> recusados = {
        {0, 0, QStringLiteral("Preço de custo deve ser maior que zero.")},
        {-1, 5, QStringLiteral("Preço de custo deve ser maior que zero.")},
        {1, 0, QStringLiteral("Quantidade deve ser maior que zero.")},
        {1, -0.5, QStringLiteral("Quantidade deve ser maior que zero.")},
        {std::numeric_limits<double>::infinity(), 1, QStringLiteral("Preço de custo deve ser no máximo 999.999.999.999.")},
        {1e300, 1, QStringLiteral("Preço de custo deve ser no máximo 999.999.999.999.")},
        {1, std::numeric_limits<double>::infinity(), QStringLiteral("Quantidade deve ser no máximo 999.999.999.999.")},
        {1, 1e12 + 1, QStringLiteral("Quantidade deve ser no máximo 999.999.999.999.")},
        {1, std::numeric_limits<double>::quiet_NaN(), QStringLiteral("Quantidade deve ser maior que zero.")},
    };
    for (const Caso& c : recusados) {
        EXPECT_EQ(falha([&] { service.adicionarItemEntrada(*entrada, c.custo, produtoDto(QStringLiteral("p1")), c.quantidade); }), c.erro);
        // A refused item must leave the store untouched, so the count stays at zero through the
        // whole loop.
        EXPECT_EQ(entrada->itens.size(), 0u);
    }

    // Quantities are rounded to the product's decimals: 1.23456 with three gives 1.235, and 2.5
    // with none gives 3, so halves go up here, not to the even neighbour.
    service.adicionarItemEntrada(*entrada, 2.3456, produtoDto(QStringLiteral("p1"), 3), 1.23456);
    service.adicionarItemEntrada(*entrada, 4, produtoDto(QStringLiteral("p1"), 0), 2.5);
    ASSERT_EQ(entrada->itens.size(), 2u) << "the same product twice gives two items";
    const auto& primeiro = *entrada->itens.items()[0];
    EXPECT_DOUBLE_EQ(primeiro.quantidade.peek(), 1.235);
    EXPECT_DOUBLE_EQ(primeiro.precoCusto.peek(), 2.3456) << "the cost is kept as typed";
    EXPECT_EQ(primeiro.idEntrada, *entrada->base.id);
    EXPECT_FALSE(primeiro.analytics().vinculado());
    EXPECT_DOUBLE_EQ(entrada->itens.items()[1]->quantidade.peek(), 3);
    // Both items hold the same product, so their own ids are the one thing that lets removal pick
    // the right one.
    EXPECT_NE(primeiro.base.id, entrada->itens.items()[1]->base.id);

    // Taken before the removal, because the remaining item moves from index 1 to index 0.
    const auto segundo = entrada->itens.items()[1];
    service.removerItemEntrada(*entrada, primeiro);
    ASSERT_EQ(entrada->itens.size(), 1u);
    EXPECT_EQ(entrada->itens.items()[0], segundo) << "only the item with that id goes";
}

TEST_F(EntradaManualServiceTest, SearchesTheLoadedListAsTheSharedFilterDoes)
{
    // Both calls must fail until carregarProdutos has run, instead of passing off an unloaded list
    // as an empty result. The wording of the message is left open.
    EXPECT_FALSE(falha([&] { service.getProdutosByText(QStringLiteral("leite")); }).isEmpty()) << "searching before the load";
    EXPECT_FALSE(falha([&] { service.produtos(); }).isEmpty());

    service.carregarProdutos();
    const QList<ProdutoDto> todos = service.produtos();
    ASSERT_EQ(todos.size(), 3) << "the deleted product is not loaded";
    // Looked up by id so that the test does not depend on the order in which products are loaded.
    const auto comBarras = std::find_if(todos.begin(), todos.end(), [](const ProdutoDto& p) { return p.base.id == QStringLiteral("p1"); });
    ASSERT_NE(comBarras, todos.end());
    EXPECT_EQ(comBarras->codigosBarras.items().size(), 1u) << "satellites come along";

    // Reduces a list to its ids in order, so the comparisons below cover ordering as well as
    // content.
    auto ids = [](const QList<ProdutoDto>& l) {
        QStringList out;
        for (const auto& p : l) out << p.base.id.value_or(QString());
        return out;
    };
    // Covers letter case, a missing accent, doubled spaces, whole and partial barcodes, blank text
    // and a lone accented letter. The expected value comes from the shared filter itself, so this
    // pins agreement between the two and not a particular result.
    for (const char* texto : {"leite", "LEITE int", "padrao", "queijo  minas", "7891000000024", "789100", "", "  ", "ç"}) {
        const QString t = QString::fromUtf8(texto);
        EXPECT_EQ(ids(service.getProdutosByText(t)), ids(FilterProdutoByText::filter(t, todos))) << texto;
    }

    ProdutoDto novo = produtoDto(QStringLiteral("p9"));
    novo.descricao = QStringLiteral("Leite Condensado");
    // The new product has no row in the database, so finding it shows that the loaded list itself
    // was extended, from 3 products to 4, without another load.
    service.adicionarNovoProduto(novo);
    EXPECT_EQ(ids(service.getProdutosByText(QStringLiteral("condensado"))), QStringList{QStringLiteral("p9")});
    EXPECT_EQ(service.produtos().size(), 4);
}

TEST_F(EntradaManualServiceTest, ListsOnlyLiveManualEntries)
{
    const EntradaDto e = finalizada({{QStringLiteral("p1"), 5}});
    EntradaDto nota;
    nota.dataHora = kAgora;
    nota.fornecedor = e.fornecedor;
    nota.tipoEntrada = EnumTipoEntrada::notaFiscalCompra;
    nota.itens = e.itens;
    // The copied items still carry the ids of the first entry's stored items; a new base gives
    // them an identity of their own before saving.
    for (auto& i : nota.itens) i.base = novaBaseEntrada();
    entradas->save(nota);

    const auto linhas = service.getEntradasManuais(std::nullopt, std::nullopt, std::nullopt);
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_EQ(linhas[0].idEntrada, *e.base.id);
    EXPECT_EQ(linhas[0].nomeFantasia, QStringLiteral("Serra Azul"));
    EXPECT_DOUBLE_EQ(linhas[0].valorTotal, 10);
    // The start is one day after the end, so the range is refused with a message instead of giving
    // an empty list.
    EXPECT_EQ(falha([&] { service.getEntradasManuais(kAgora, kAgora.addDays(-1), std::nullopt); }),
              QStringLiteral("Data inicial deve ser menor ou igual a data final."));
}

TEST_F(EntradaManualServiceTest, DeletingReversesTheLiveAdjustmentsInOneTransaction)
{
    // The entry must be stored before the failing trigger is created, since its own adjustments
    // are inserted into the same table.
    const EntradaDto e = finalizada({{QStringLiteral("p1"), 5}, {QStringLiteral("p2"), 2}});
    ASSERT_DOUBLE_EQ(estoque(QStringLiteral("p1")), 5);

    // A failing write keeps everything as it was.
    db().execute(QStringLiteral("CREATE TEMP TRIGGER falha BEFORE INSERT ON prod_ajuste_estoque BEGIN "
                                "SELECT RAISE(ABORT, 'Falha ao gravar o ajuste.'); END"));
    // The trigger aborts the reversal insert, and its text must reach the caller. Entry, items and
    // stock are then checked to be unchanged, which holds only if the deletion marks and the
    // reversals share one transaction.
    EXPECT_EQ(falha([&] { service.deleteEntrada(e); }), QStringLiteral("Falha ao gravar o ajuste."));
    EXPECT_EQ(vivos("entrada"), 1);
    EXPECT_EQ(vivos("entrada_item"), 2);
    EXPECT_DOUBLE_EQ(estoque(QStringLiteral("p1")), 5);
    // Dropped so that the same deletion can now succeed, which also shows the failed attempt left
    // the entry deletable.
    db().execute(QStringLiteral("DROP TRIGGER falha"));

    service.deleteEntrada(e);
    EXPECT_EQ(vivos("entrada"), 0);
    EXPECT_EQ(vivos("entrada_item"), 0);
    // The first 16 characters run up to the minute, enough to show that the timestamp comes from
    // the injected clock.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT data_hora_deletado FROM entrada")).toString().left(16), QStringLiteral("2026-03-05T14:30"));
    // The original adjustments stay in place as positive rows; the filter picks out the reversals.
    // Ascending order puts -5 for p1 before -2 for p2.
    const auto linhas = db().query(QStringLiteral("SELECT qtd_ajuste, id_entrada FROM prod_ajuste_estoque WHERE qtd_ajuste < 0 ORDER BY qtd_ajuste"));
    ASSERT_EQ(linhas.size(), 2u);
    EXPECT_DOUBLE_EQ(linhas[0].real(u"qtd_ajuste"), -5);
    EXPECT_DOUBLE_EQ(linhas[1].real(u"qtd_ajuste"), -2);
    EXPECT_EQ(linhas[0].text(u"id_entrada"), *e.base.id);
    EXPECT_DOUBLE_EQ(estoque(QStringLiteral("p1")), 0);
    EXPECT_DOUBLE_EQ(estoque(QStringLiteral("p2")), 0);
    const auto lida = service.getById(*e.base.id);
    ASSERT_TRUE(lida) << "a deleted entry is still read by id";
    EXPECT_TRUE(lida->base.isDeleted());
}

// Reports the centralised base as active and supplies the device id that the request body is later
// checked against.
class BaseAtiva : public IBaseCentralizadaContext {
public:
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return QStringLiteral("dispositivo-1"); }
};

class EntradaManualNuvemTest : public EntradaManualServiceTest {
protected:
    test_support::FakeHttpServer server;

    void SetUp() override
    {
        // The parent setup comes first because it prepares the database and products. The key,
        // address, token and context that follow are process-wide state and must be in place
        // before the service makes a request.
        EntradaManualServiceTest::SetUp();
        InstalacaoSettings::reload();
        InstalacaoSettings::setValue(QStringLiteral("baseCentralizadaApiKey"), QStringLiteral("chave-teste"));
        qputenv("BASE_CENTRALIZADA_API_URL", QByteArray::fromStdString(server.baseUrl() + "/api/"));
        BaseCentralizadaApi::setBearerToken(QStringLiteral("portador"));
        BaseCentralizadaContext::install(std::make_shared<BaseAtiva>());
    }
    void TearDown() override
    {
        // Clears the token and address so that later tests do not inherit settings aimed at this
        // fixture's server, which ends with the test.
        BaseCentralizadaApi::setBearerToken(QString());
        qunsetenv("BASE_CENTRALIZADA_API_URL");
        InstalacaoSettings::reload();
        EntradaManualServiceTest::TearDown();
    }
};

TEST_F(EntradaManualNuvemTest, TheServerAnswerIsWhatGetsWritten)
{
    const EntradaDto e = finalizada({{QStringLiteral("p1"), 5}, {QStringLiteral("p2"), 2}});
    EntradaDto excluida = e;
    excluida.base.dataHoraDeletado = kAgora;
    // The answer holds one adjustment, for p1, although the entry has two items. That gap lets the
    // final checks tell the server's adjustments apart from locally computed ones.
    const Json ajuste = {{"id", "a-nuvem"}, {"dataHoraCriado", nullptr}, {"dataHoraDeletado", nullptr}, {"idDispositivo", "servidor"},
                         {"idProduto", "p1"}, {"qtdAjuste", -5}, {"idEntrada", e.base.id->toStdString()}};

    // Without the entry in the answer nothing is written.
    for (const Json& resposta : {Json::object(), Json{{"entrada", nullptr}, {"ajustesEstoque", {ajuste}}}}) {
        server.enqueue(test_support::ScriptedAnswer(200, Json{{"data", resposta}}.dump()));
        EXPECT_EQ(falha([&] { service.deleteEntrada(e); }), QStringLiteral("Não foi possível obter o retorno da nuvem.")) << resposta.dump();
        EXPECT_EQ(vivos("entrada"), 1);
        EXPECT_DOUBLE_EQ(estoque(QStringLiteral("p1")), 5);
    }

    server.answer("PUT", "/api/v1/entrada",
                  test_support::ScriptedAnswer(200, Json{{"data", {{"entrada", EntradaContract{excluida, QStringLiteral("servidor")}.toJson()},
                                                                   {"ajustesEstoque", {ajuste}}}}}
                                                        .dump()));
    service.deleteEntrada(e);
    // The deletion travels as a PUT of the entry itself with its deletion date filled in, under
    // the local device id and not the "servidor" used in the answer.
    const Json enviado = Json::parse(server.lastRequest().body);
    EXPECT_EQ(enviado["id"], e.base.id->toStdString());
    EXPECT_FALSE(enviado["dataHoraDeletado"].is_null());
    EXPECT_EQ(enviado["idDispositivo"], "dispositivo-1");
    EXPECT_EQ(vivos("entrada"), 0);
    EXPECT_EQ(vivos("entrada_item"), 0);
    EXPECT_DOUBLE_EQ(estoque(QStringLiteral("p1")), 0) << "the server's adjustments, not local reversals";
    // Local reversals would have brought p2 to 0 as well; it keeps 2 because the answer had no
    // adjustment for it.
    EXPECT_DOUBLE_EQ(estoque(QStringLiteral("p2")), 2);
}

}  // namespace
