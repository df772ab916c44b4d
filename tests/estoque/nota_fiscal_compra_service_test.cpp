/*
 * Deletes a purchase invoice through the service and checks what happens to its entry, its items
 * and the product stock. The base fixture saves one invoice and three products with zero stock,
 * and finalizar adds an entry whose adjustments raise that stock. Without the centralised base,
 * the service reverses those adjustments itself. The derived fixture switches that base on and
 * points it at a fake HTTP server, where the service must write what the answer holds, or nothing
 * at all when the answer is unusable.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "estoque_fixture.h"
#include "fake_http_server.h"
#include "modules/estoque/submodules/entrada/repositories/entrada_repository_local.h"
#include "modules/estoque/submodules/nota_fiscal_compra/services/nota_fiscal_compra_service.h"
#include "modules/administrativo/sincronizacao/submodules/estoque/estoque_sinc_services.h"
#include "modules/fornecedor/repositories/fornecedor_repository_local.h"
#include "modules/produto/repositories/prod_ajuste_estoque_repository_local.h"
#include "shared/api/base_centralizada_api.h"
#include "shared/utils/instalacao_settings.h"

using namespace estoque_teste;
using Json = nlohmann::ordered_json;

namespace {

// Reports the centralised base as active, which sends the service down its server path. The device
// id is the one the request body is later checked for.
class BaseAtiva : public IBaseCentralizadaContext {
public:
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return QStringLiteral("dispositivo-1"); }
};

class NotaFiscalCompraServiceTest : public DbTest {
protected:
    std::shared_ptr<NotaFiscalCompraRepositoryLocal> notas = std::make_shared<NotaFiscalCompraRepositoryLocal>();
    std::shared_ptr<EntradaRepositoryLocal> entradas = std::make_shared<EntradaRepositoryLocal>();
    std::shared_ptr<ProdAjusteEstoqueRepositoryLocal> ajustes = std::make_shared<ProdAjusteEstoqueRepositoryLocal>();
    // Must stay below the three repositories: members are initialised in declaration order, and
    // the service takes copies of their pointers.
    NotaFiscalCompraService service{notas, std::make_shared<NotaFiscalCompraSincService>(), entradas, ajustes};
    NotaFiscalCompraDto nota;
    EntradaDto entrada;

    void SetUp() override
    {
        DbTest::SetUp();
        // Stock starts at 0, so whatever qtd_estoque shows later is the sum of the adjustments
        // made by the test.
        for (const char* id : {"p1", "p2", "p3"})
            db().execute(QStringLiteral("INSERT INTO produto (id_produto, data_hora_criado, descricao, id_prod_unidade, id_prod_subgrupo, "
                                        "id_prod_grupo, origem_mercadoria, codigo_produto, qtd_estoque) VALUES (?, "
                                        "'2026-01-01T10:00:00.000', ?, (SELECT id_prod_unidade FROM prod_unidade LIMIT 1), "
                                        "(SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1), (SELECT id_prod_grupo FROM prod_grupo LIMIT 1), "
                                        "0, (SELECT COUNT(*) + 1 FROM produto), 0)"),
                         {QString::fromLatin1(id), QString::fromLatin1(id)});
        nota = NotaFiscalCompraDto::novo(QStringLiteral("nf-1"));
        nota.chaveAcesso = kChave;
        nota.nomeFornecedor = QStringLiteral("Serra Azul");
        nota.xmlCompactado = QByteArray("<nfeProc/>");
        // Zipped before the save, so the row holds an archive as a stored invoice does; the cloud
        // test compares these same bytes with what is sent.
        service.compactarXML(nota);
        notas->save(nota);
    }

    // An invoice entry finalised with one adjustment per item.
    void finalizar(const std::vector<std::pair<QString, double>>& itens)
    {
        // Fills the fixture's own entrada, which the tests read afterwards for its id. Items are
        // appended, so a second call in one test would add to the first call's list.
        entrada.dataHora = QDateTime::currentDateTime();
        entrada.tipoEntrada = EnumTipoEntrada::notaFiscalCompra;
        entrada.notaFiscalCompra = nota;
        for (const auto& [id, qtd] : itens) {
            EntradaItemDto i;
            // A bare product carrying just the id is enough to tie the item to the row inserted in
            // SetUp.
            ProdutoDto p = ProdutoDto::novo();
            p.base.id = id;
            i.produto = p;
            i.quantidade = qtd;
            entrada.itens.push_back(i);
        }
        // The entry is saved before the second loop because each adjustment stores
        // entrada.base.id, which links it to the entry the deletion has to reverse.
        entradas->save(entrada);
        for (const auto& [id, qtd] : itens) {
            ProdAjusteEstoqueDto a;
            a.idProduto = id;
            a.idDispositivo = QStringLiteral("dispositivo-1");
            a.qtdAjuste = qtd;
            a.idEntrada = entrada.base.id;
            ajustes->save(a);
        }
    }

    double estoque(const QString& id) { return db().scalar(QStringLiteral("SELECT qtd_estoque FROM produto WHERE id_produto = ?"), {id}).toDouble(); }
    // Counts rows that are not soft-deleted. The table name is pasted into the SQL because a name
    // cannot be bound as a parameter, so pass literals only.
    int vivos(const char* tabela)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE data_hora_deletado IS NULL").arg(QString::fromLatin1(tabela))).toInt();
    }
};

TEST_F(NotaFiscalCompraServiceTest, DeletingLocallyReversesTheEntrysAdjustments)
{
    finalizar({{QStringLiteral("p1"), 3}, {QStringLiteral("p2"), 2}, {QStringLiteral("p3"), 1.5}});
    // Confirms that the adjustments did move the stock; otherwise the zeros expected after the
    // deletion would also hold if nothing had ever happened.
    ASSERT_DOUBLE_EQ(estoque(QStringLiteral("p1")), 3);
    service.deleteRecord(nota);

    EXPECT_TRUE(nota.base.isDeleted());
    EXPECT_EQ(vivos("nota_fiscal_compra"), 0);
    // The row remains but its XML is dropped. No WHERE is needed, as the fixture saves a single
    // invoice.
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT xml_compactado FROM nota_fiscal_compra")).isNull());
    EXPECT_EQ(vivos("entrada"), 0);
    EXPECT_EQ(vivos("entrada_item"), 0);
    for (const char* id : {"p1", "p2", "p3"}) EXPECT_DOUBLE_EQ(estoque(QString::fromLatin1(id)), 0) << id;
    const auto linhas = db().query(QStringLiteral("SELECT qtd_ajuste, id_entrada, id_dispositivo FROM prod_ajuste_estoque "
                                                  "WHERE qtd_ajuste < 0 ORDER BY qtd_ajuste"));
    // Ascending order puts the largest reversal first: -3, -2, -1.5. The first row is therefore
    // p1's, and it keeps the id of the entry it undoes.
    ASSERT_EQ(linhas.size(), 3u);
    EXPECT_DOUBLE_EQ(linhas[0].real(u"qtd_ajuste"), -3);
    EXPECT_EQ(linhas[0].text(u"id_entrada"), *entrada.base.id);
    // Three original adjustments plus three reversals make 6 live rows, and p1's stock is 3 - 3 =
    // 0.
    EXPECT_EQ(vivos("prod_ajuste_estoque"), 6) << "reversals are new rows; the originals stay";

    const auto simples = service.getSimpleById(*nota.base.id);
    ASSERT_TRUE(simples) << "a deleted invoice is still found by id";
    EXPECT_TRUE(simples->base.isDeleted());
}

TEST_F(NotaFiscalCompraServiceTest, DeletingAnInvoiceWithoutEntryOnlyRetiresIt)
{
    service.deleteRecord(nota);
    EXPECT_EQ(vivos("nota_fiscal_compra"), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM prod_ajuste_estoque")).toInt(), 0);
    // Lookup by access key skips a deleted invoice, unlike getSimpleById in the test above, which
    // still returns it.
    EXPECT_FALSE(service.getByChaveAcesso(kChave));
}

class NotaFiscalCompraNuvemTest : public NotaFiscalCompraServiceTest {
protected:
    test_support::FakeHttpServer server;

    void SetUp() override
    {
        // The base fixture goes first, so the invoice and products are in place before the
        // centralised base is switched on.
        NotaFiscalCompraServiceTest::SetUp();
        InstalacaoSettings::reload();
        InstalacaoSettings::setValue(QStringLiteral("baseCentralizadaApiKey"), QStringLiteral("chave-teste"));
        // The server's own address is used, so requests stay on this machine; the trailing /api/
        // is what makes the scripted path begin with /api/v1.
        qputenv("BASE_CENTRALIZADA_API_URL", QByteArray::fromStdString(server.baseUrl() + "/api/"));
        BaseCentralizadaApi::setBearerToken(QStringLiteral("portador"));
        BaseCentralizadaContext::install(std::make_shared<BaseAtiva>());
    }
    void TearDown() override
    {
        // The token and the environment variable belong to the whole process and would otherwise
        // carry over into later tests.
        BaseCentralizadaApi::setBearerToken(QString());
        qunsetenv("BASE_CENTRALIZADA_API_URL");
        InstalacaoSettings::reload();
        NotaFiscalCompraServiceTest::TearDown();
    }

    Json notaDaNuvem() const
    {
        // Works on a copy, so the fixture's invoice stays live and the test can still ask the
        // service to delete it. The device id "servidor" tells the server's version from the one
        // sent.
        NotaFiscalCompraDto n = nota;
        n.base.dataHoraDeletado = QDateTime::currentDateTime();
        return NotaFiscalCompraContract{n, QStringLiteral("servidor")}.toJson();
    }
};

TEST_F(NotaFiscalCompraNuvemTest, TheServerAnswerIsWhatGetsWritten)
{
    finalizar({{QStringLiteral("p1"), 3}, {QStringLiteral("p2"), 2}});
    // The answer reverses p1 only and leaves p2 out on purpose. That gap is what separates
    // applying the server's adjustments from computing local ones.
    Json ajuste = {{"id", "a-nuvem"}, {"dataHoraCriado", nullptr}, {"dataHoraDeletado", nullptr}, {"idDispositivo", "servidor"},
                   {"idProduto", "p1"}, {"qtdAjuste", -3}, {"idEntrada", entrada.base.id->toStdString()}};
    server.answer("PUT", "/api/v1/notaFiscalCompra",
                  test_support::ScriptedAnswer(200, Json{{"data", {{"notaFiscalCompra", notaDaNuvem()}, {"ajustesEstoque", {ajuste}}}}}.dump()));
    service.deleteRecord(nota);

    const Json enviado = Json::parse(server.lastRequest().body);
    EXPECT_EQ(enviado["chaveAcesso"], kChave.toStdString());
    EXPECT_EQ(enviado["idDispositivo"], "dispositivo-1");
    // The deletion travels as a PUT of the whole invoice with its deletion time filled in.
    EXPECT_FALSE(enviado["dataHoraDeletado"].is_null());
    // Json is the ordered variant, so the keys come out as they were sent; the default nlohmann
    // type would sort them and hide a change of order.
    std::vector<std::string> chaves;
    for (auto it = enviado.begin(); it != enviado.end(); ++it) chaves.push_back(it.key());
    EXPECT_EQ(chaves, (std::vector<std::string>{"id", "dataHoraCriado", "dataHoraDeletado", "dataHoraUltimaAlteracao", "idDispositivo",
                                                "situacao", "numero", "serie", "dataHoraEmissao", "chaveAcesso", "valorTotal",
                                                "cpfCnpjFornecedor", "nomeFornecedor", "xmlCompactado", "manifestacaoRealizada"}));
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(enviado["xmlCompactado"].get<std::string>())), *nota.xmlCompactado);

    EXPECT_EQ(vivos("nota_fiscal_compra"), 0);
    EXPECT_EQ(vivos("entrada"), 0);
    EXPECT_DOUBLE_EQ(estoque(QStringLiteral("p1")), 0) << "the server's adjustments, not local reversals";
    // Local reversals would have brought p2 down to 0 as well; it stays at 2 because the answer
    // did not mention it.
    EXPECT_DOUBLE_EQ(estoque(QStringLiteral("p2")), 2);
}

TEST_F(NotaFiscalCompraNuvemTest, AnAnswerWithoutInvoiceOrWithBadMembersWritesNothing)
{
    finalizar({{QStringLiteral("p1"), 3}});
    Json semChave = notaDaNuvem();
    // The key is present but is not an access key, so this case is about a bad value, not a
    // missing one.
    semChave["chaveAcesso"] = "../../etc/passwd";
    Json textoNoLugarDeNumero = notaDaNuvem();
    // The digits would convert cleanly, yet text where a number belongs is refused rather than
    // coerced.
    textoNoLugarDeNumero["valorTotal"] = "10";
    struct Caso {
        Json resposta;
        QString mensagem;
    };
    // A missing invoice and a null one share the first message; an invoice that is there but has a
    // bad member gets the second.
    const std::vector<Caso> casos = {
        {Json::object(), "Não foi possível obter a nota fiscal de compra da nuvem."},
        {Json{{"notaFiscalCompra", nullptr}}, "Não foi possível obter a nota fiscal de compra da nuvem."},
        {Json{{"notaFiscalCompra", semChave}}, "Nota fiscal de compra inválida no retorno da nuvem."},
        {Json{{"notaFiscalCompra", textoNoLugarDeNumero}}, "Nota fiscal de compra inválida no retorno da nuvem."}};
    // Answers are queued in the order of casos and used up one per deletion, so both loops must
    // walk the list the same way.
    for (const Caso& c : casos) server.enqueue(test_support::ScriptedAnswer(200, Json{{"data", c.resposta}}.dump()));
    for (const Caso& c : casos) {
        EXPECT_EQ(falha([&] { service.deleteRecord(nota); }), c.mensagem) << c.resposta.dump();
        // Invoice, entry and stock are checked after each failure, so a partial write by one case
        // is caught before the next one runs.
        EXPECT_EQ(vivos("nota_fiscal_compra"), 1);
        EXPECT_EQ(vivos("entrada"), 1);
        EXPECT_DOUBLE_EQ(estoque(QStringLiteral("p1")), 3);
    }
}

}  // namespace
