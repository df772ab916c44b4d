/*
 * Drives the finalising of stock counts through the service while the centralised base is active,
 * with a fake HTTP server on one side and the test database on the other. A test scripts the
 * server's answers, calls saveOrUpdate and then compares the request sent with the rows written.
 * The server comes first: its answer decides what is stored here, and a refusal, a malformed
 * answer or a local error must leave no rows behind. The fixture sets an environment variable and
 * installed contexts that outlive a test object, so they have to be in place before the first call
 * and put back afterwards.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "api_test.h"
#include "balanco_fixture.h"
#include "db_test.h"
#include "fake_http_server.h"
#include "modules/estoque/submodules/balanco_estoque/repositories/balanco_estoque_repository_local.h"
#include "modules/estoque/submodules/balanco_estoque/services/balanco_estoque_service.h"
#include "modules/administrativo/sincronizacao/submodules/estoque/estoque_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/estoque/estoque_sinc_services.h"
#include "modules/produto/repositories/prod_ajuste_estoque_repository_local.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/produto/services/produto_service.h"
#include "shared/api/api_context.h"
#include "shared/api/base_centralizada_api.h"
#include "shared/sqflite/db_time.h"
#include "shared/utils/instalacao_settings.h"

using namespace balanco_teste;
using Json = nlohmann::ordered_json;
using test_support::ScriptedAnswer;

namespace {

// Switches the centralised base on and fixes the device id, which the tests look for in the
// request body and in the stored adjustments.
class BaseAtiva : public IBaseCentralizadaContext {
public:
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return QStringLiteral("dispositivo-1"); }
};

// The fake server matches the whole path, so "/api/" appears here as well as in the base address
// built by apontar.
constexpr const char* kRota = "/api/v1/balancoEstoque/finalizar";

class BalancoEstoqueSincTest : public DbTest {
protected:
    test_support::FakeHttpServer server;
    std::shared_ptr<BalancoEstoqueRepositoryLocal> repo = std::make_shared<BalancoEstoqueRepositoryLocal>();
    std::shared_ptr<BalancoEstoqueService> service;
    std::shared_ptr<api_test::FakeApiContext> contexto = std::make_shared<api_test::FakeApiContext>();

    // The base class runs first because the inserts at the end need db(). The settings, address,
    // token and contexts are in place before the service is built and used.
    void SetUp() override
    {
        DbTest::SetUp();
        InstalacaoSettings::reload();
        InstalacaoSettings::setValue(QStringLiteral("baseCentralizadaApiKey"), QStringLiteral("chave-teste"));
        InstalacaoSettings::setValue(QStringLiteral("chaveCriptografia"), api_test::kChaveCriptografia);
        ApiContext::install(contexto);
        apontar(server.baseUrl());
        BaseCentralizadaApi::setBearerToken(QStringLiteral("portador"));
        BaseCentralizadaContext::install(std::make_shared<BaseAtiva>());
        // The fourth argument is what sends a finalised count to the server; the purely local
        // tests pass nullptr in its place.
        service = std::make_shared<BalancoEstoqueService>(repo, std::make_shared<ProdutoService>(std::make_shared<ProdutoRepositoryLocal>()),
                                                          std::make_shared<ProdAjusteEstoqueRepositoryLocal>(),
                                                          std::make_shared<BalancoEstoqueSincService>());
        // Starting stocks are 10 and 2.5, so counting 7 and 3 calls for adjustments of -3 and
        // +0.5.
        inserir(db(), {QStringLiteral("p1"), QStringLiteral("Arroz"), QStringLiteral("UN"), 10});
        inserir(db(), {QStringLiteral("p2"), QStringLiteral("Feijão"), QStringLiteral("KG"), 2.5});
    }
    // Token, address variable and API context are reset before the base class tears down, so a
    // later test in the same process does not inherit this server's address.
    void TearDown() override
    {
        BaseCentralizadaApi::setBearerToken(QString());
        qunsetenv("BASE_CENTRALIZADA_API_URL");
        ApiContext::install(nullptr);
        InstalacaoSettings::reload();
        DbTest::TearDown();
    }
    static void apontar(const std::string& base) { qputenv("BASE_CENTRALIZADA_API_URL", QByteArray::fromStdString(base + "/api/")); }

    // A new count as the editor finalises it: p1 counted 7, p2 counted 3.
    BalancoEstoqueDto contagem()
    {
        // The arguments of item are product id, counted quantity, stock before the count and
        // description.
        BalancoEstoqueDto b = balanco({item(QStringLiteral("p1"), 7, 10, QStringLiteral("Arroz")), item(QStringLiteral("p2"), 3, 2.5, QStringLiteral("Feijão"))},
                                      EnumStatusBalancoEstoque::finalizado);
        b.grupos = {{QStringLiteral("g1"), QStringLiteral("Mercearia")}};
        return b;
    }
    // The server's copy: a creation time of its own and what it sent back for the items.
    Json resposta(const BalancoEstoqueDto& b, bool comItens = true) const
    {
        // Built from the count being sent, so the ids in the answer match those in the request;
        // what the caller changes afterwards stands for the server's own data.
        Json j = BalancoEstoqueContract(b, QStringLiteral("dispositivo-1")).toJson();
        j["dataHoraCriado"] = "2026-06-01T09:30:00.000";
        j["dataHoraUltimaAlteracao"] = "2026-06-01T09:31:00.000";
        if (!comItens) j.erase("itens");
        else
            for (Json& i : j["itens"]) i["dataHoraCriado"] = "2026-06-01T09:30:00.000";
        j.erase("grupos");
        return j;
    }
    // Expects a database in which no count has been saved yet. Looking at p1's stock as well as
    // the tables shows that its 10 units were not moved; the trace names the failing case.
    void semGravacao(const char* caso)
    {
        SCOPED_TRACE(caso);
        EXPECT_EQ(contar(db(), QStringLiteral("balanco_estoque")), 0);
        EXPECT_EQ(contar(db(), QStringLiteral("prod_ajuste_estoque")), 0);
        EXPECT_DOUBLE_EQ(estoque(db(), QStringLiteral("p1")), 10);
    }
};

TEST_F(BalancoEstoqueSincTest, TheServerFinalisesFirstAndItsAdjustmentsAreStoredByTheirIds)
{
    BalancoEstoqueDto b = contagem();
    // The quantities equal counted minus stock: 7 - 10 = -3 and 3 - 2.5 = 0.5. The fixed ids make
    // it possible to tell these rows from adjustments computed locally.
    const Json ajustes = Json::array({{{"id", "aj-1"}, {"dataHoraCriado", "2026-06-01T09:30:00.000"}, {"dataHoraDeletado", nullptr},
                                       {"idDispositivo", "dispositivo-1"}, {"idProduto", "p1"}, {"qtdAjuste", -3}, {"idEntrada", nullptr}},
                                      {{"id", "aj-2"}, {"dataHoraCriado", "2026-06-01T09:30:00.000"}, {"dataHoraDeletado", nullptr},
                                       {"idDispositivo", "dispositivo-1"}, {"idProduto", "p2"}, {"qtdAjuste", 0.5}, {"idEntrada", nullptr}}});
    server.answer("POST", kRota, ScriptedAnswer(200, Json{{"data", {{"balancoEstoque", resposta(b)}, {"ajustesEstoque", ajustes}}}}.dump()));

    const BalancoEstoqueDto f = service->saveOrUpdate(b);

    const auto pedidos = server.requests();
    ASSERT_EQ(pedidos.size(), 1u);
    const Json enviado = Json::parse(pedidos[0].body);
    // ordered_json keeps keys in the order of the text, so the comparison pins the order of the
    // fields as well as their names.
    std::vector<std::string> chaves;
    for (const auto& [k, v] : enviado.items()) chaves.push_back(k);
    EXPECT_EQ(chaves, (std::vector<std::string>{"id", "dataHoraCriado", "dataHoraDeletado", "idDispositivo", "status", "itens", "grupos"}));
    std::vector<std::string> chavesItem;
    for (const auto& [k, v] : enviado["itens"][0].items()) chavesItem.push_back(k);
    EXPECT_EQ(chavesItem, (std::vector<std::string>{"id", "dataHoraCriado", "dataHoraDeletado", "idDispositivo", "qtdEstoque",
                                                    "idBalancoEstoque", "idProduto", "estoqueAnterior"}));
    EXPECT_EQ(enviado["status"], 1);
    // The creation time goes out as null; the stored one is the time found in the answer.
    EXPECT_TRUE(enviado["dataHoraCriado"].is_null());
    EXPECT_EQ(enviado["itens"][1]["idDispositivo"], "dispositivo-1");
    EXPECT_EQ(enviado["grupos"], Json::array({{{"id", "g1"}, {"descricao", "Mercearia"}}}));

    // The server's count, new here, with its time; no groups in the answer: all groups.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT data_hora_criado FROM balanco_estoque")).toString(), QStringLiteral("2026-06-01T09:30:00.000"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT grupos FROM balanco_estoque")).toString(), QStringLiteral("[]"));
    EXPECT_EQ(contar(db(), QStringLiteral("prod_ajuste_estoque"), QStringLiteral("id_prod_ajuste_estoque IN ('aj-1', 'aj-2')")), 2);
    // 10 - 3 = 7 and 2.5 + 0.5 = 3: the received adjustments were applied once, with no locally
    // computed ones on top.
    EXPECT_DOUBLE_EQ(estoque(db(), QStringLiteral("p1")), 7);
    EXPECT_DOUBLE_EQ(estoque(db(), QStringLiteral("p2")), 3);
    ASSERT_EQ(f.itens.size(), 2u);
    EXPECT_EQ(f.itens[1].produto().descricao, QStringLiteral("Feijão")) << "returned items carry the sent items' products";
}

TEST_F(BalancoEstoqueSincTest, WithoutAdjustmentsTheyAreComputedFromTheReturnedCount)
{
    BalancoEstoqueDto b = contagem();
    Json r = resposta(b);
    // With 4 in the answer and 7 in the request, the final stock shows which was used: 4 - 10 = -6
    // leaves 4, while the sent count would leave 7.
    r["itens"][0]["qtdEstoque"] = 4.0;  // the server's copy holds 4 for p1
    // Answers to the same route are used in the order scripted: the first POST is refused with
    // 401, a sign-in yields a new token, and the repeated POST succeeds, which makes three
    // requests.
    server.answer("POST", kRota, ScriptedAnswer(401, "{}"));
    server.answer("POST", "/api/v1/usuarios/autenticar", ScriptedAnswer(200, R"({"accessToken":"portador-2"})"));
    server.answer("POST", kRota, ScriptedAnswer(200, Json{{"data", {{"balancoEstoque", r}}}}.dump()));

    service->saveOrUpdate(b);

    EXPECT_EQ(server.requests().size(), 3u) << "one new sign-in after the refusal";
    EXPECT_DOUBLE_EQ(estoque(db(), QStringLiteral("p1")), 4);
    EXPECT_DOUBLE_EQ(estoque(db(), QStringLiteral("p2")), 3);
    EXPECT_EQ(contar(db(), QStringLiteral("prod_ajuste_estoque"), QStringLiteral("id_dispositivo = 'dispositivo-1'")), 2);
}

TEST_F(BalancoEstoqueSincTest, AFailureOrAnUnexpectedAnswerWritesNothing)
{
    // The first case fails by HTTP status. The others arrive with 200 and fail on content: no
    // count, a status given as text, an item without its product, and an adjustment whose id is a
    // number.
    struct Caso {
        const char* nome;
        ScriptedAnswer resposta;
    } casos[] = {
        {"500", ScriptedAnswer(500, R"({"errors":{"messages":["Falha no servidor"]}})")},
        {"sem balanco", ScriptedAnswer(200, R"({"data":{"ajustesEstoque":[]}})")},
        {"tipo errado", ScriptedAnswer(200, R"({"data":{"balancoEstoque":{"id":"x","status":"1"}}})")},
        {"item sem produto", ScriptedAnswer(200, R"({"data":{"balancoEstoque":{"id":"x","status":1,"itens":[{"id":"i","qtdEstoque":1,"estoqueAnterior":0}]}}})")},
        {"ajuste invalido", ScriptedAnswer(200, R"({"data":{"balancoEstoque":{"id":"x","status":1},"ajustesEstoque":[{"id":5}]}})")},
    };
    for (const Caso& c : casos) {
        // A new server per case holds just that case's answer, so nothing left over from an
        // earlier case can be served.
        test_support::FakeHttpServer s;
        s.answer("POST", kRota, c.resposta);
        apontar(s.baseUrl());
        BalancoEstoqueDto b = contagem();
        EXPECT_THROW(service->saveOrUpdate(b), std::exception) << c.nome;
        semGravacao(c.nome);
    }
    // Here no answer comes at all, because nothing listens on the port; the result must be the
    // same as for a bad answer.
    apontar("http://127.0.0.1:" + std::to_string(api_test::closedPort()));
    BalancoEstoqueDto b = contagem();
    EXPECT_THROW(service->saveOrUpdate(b), std::exception);
    semGravacao("porta fechada");
}

// The server accepted; the local write failed: shown, logged, nothing half written.
TEST_F(BalancoEstoqueSincTest, ALocalFailureAfterTheServerAcceptedIsReported)
{
    BalancoEstoqueDto b = contagem();
    server.answer("POST", kRota, ScriptedAnswer(200, Json{{"data", {{"balancoEstoque", resposta(b)}}}}.dump()));
    // Deleted here after the editor loaded it: the adjustments cannot be computed.
    db().execute(QStringLiteral("UPDATE produto SET data_hora_deletado = '2026-06-01T09:00:00.000' WHERE id_produto = 'p2'"));
    // Stays empty if nothing is thrown, which makes the prefix check below fail instead of passing
    // unnoticed.
    QString mensagem;
    try {
        service->saveOrUpdate(b);
    } catch (const AppException& e) {
        mensagem = e.message();
    }
    // The message has to carry both facts: the count is already final on the server, and the local
    // cause that stopped the write.
    EXPECT_TRUE(mensagem.startsWith(QStringLiteral("O balanço de estoque foi finalizado na base centralizada"))) << mensagem.toStdString();
    EXPECT_TRUE(mensagem.contains(QStringLiteral("Produto não encontrado.")));
    // p1 could have been adjusted by itself, yet its stock is still 10: one missing product holds
    // back the whole count.
    semGravacao("falha local");
}

// A pending count stays on this device.
TEST_F(BalancoEstoqueSincTest, PendingSavesAndDeletionsStayLocal)
{
    BalancoEstoqueDto b = contagem();
    b.status = EnumStatusBalancoEstoque::pendente;
    // The returned record replaces b, so the deletion works on the count as it was saved.
    b = service->saveOrUpdate(b);
    service->deleteRecord(b);
    EXPECT_EQ(server.requestCount(), 0u);
    // Deleting keeps the row and fills in its deletion time.
    EXPECT_EQ(contar(db(), QStringLiteral("balanco_estoque"), QStringLiteral("data_hora_deletado IS NOT NULL")), 1);
}

}  // namespace
