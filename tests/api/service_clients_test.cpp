/*
 * Runs the service clients against a local fake HTTP server and checks both what they send and
 * what the caller gets back. A test points a client's environment variable at the server, scripts
 * answers by method and path or as a default, makes the call and then reads the recorded requests.
 * Settings, company and device data come from the shared context, which tests change to reach
 * other cases. The refusal tests follow one path: a refused request, a sign-in, one repeat with
 * the new token, and an error if that fails too.
 */
#include <gtest/gtest.h>

#include "api_test.h"
#include "shared/api/catalogo_online_api.h"
#include "shared/api/consulta_cep_api.h"
#include "shared/api/conta_digital_api.h"
#include "shared/api/portal_api.h"
#include "shared/api/produto_api.h"
#include "shared/api/vinculacao_api.h"
#include "utilvano/utils/encrypt.h"

using namespace api_test;
using test_support::FakeHttpServer;
using test_support::RecordedRequest;
using test_support::ScriptedAnswer;

namespace {

// Turns the recorded requests into "METHOD path" strings in the order received, so one comparison
// covers both which calls were made and their sequence. The query is kept in a separate field and
// does not appear here.
std::vector<std::string> pathsOf(const FakeHttpServer& server)
{
    std::vector<std::string> out;
    for (const RecordedRequest& r : server.requests()) out.push_back(r.method + " " + r.path);
    return out;
}

using Paths = std::vector<std::string>;

}  // namespace

class QuelvoApiTest : public ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        // The address stops before the version: the client adds "v1/" itself, so
        // "certificado_digital/latest" ends up at /public/api/v1/certificado_digital/latest.
        setEnv("QUELVO_API_URL", server.baseUrl() + "/public/api/");
    }
    FakeHttpServer server;
};

TEST_F(QuelvoApiTest, AFreshInstallationSignsInStoresTheTokenEncryptedAndSendsIt)
{
    server.answer("POST", "/public/api/v1/token/generate", ScriptedAnswer(200, R"({"token":"conta-T1"})"));
    server.answer("POST", "/public/api/v1/certificado_digital/latest", ScriptedAnswer(200, R"({"data":{"id":9}})"));

    const Json answer = QuelvoApi().post(QStringLiteral("certificado_digital/latest"), Json{{"cnpj", "11222333000181"}});
    // The client hands back the content of "data" without its wrapper. An answer without that
    // field, such as {"ok":true} further down, comes back whole.
    EXPECT_EQ(answer, Json({{"id", 9}}));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/public/api/v1/token/generate");
    EXPECT_EQ(bodyOf(requests[0]),
              (Json{{"secret", kSegredoConta.toStdString()}, {"queryParameters", {{"appName", "Tarmelo"}}}}));
    EXPECT_EQ(requests[0].header("token"), "");
    EXPECT_EQ(requests[1].header("token"), "conta-T1");
    // For a POST the default parameters travel inside the body under queryParameters, next to the
    // caller's own fields.
    EXPECT_EQ(bodyOf(requests[1]), (Json{{"cnpj", "11222333000181"}, {"queryParameters", {{"appName", "Tarmelo"}}}}));

    // Kept encrypted in the settings record (D7), and for the process.
    ASSERT_EQ(context->tokensSalvos.size(), 1);
    EXPECT_NE(context->tokensSalvos[0], QStringLiteral("conta-T1"));
    EXPECT_EQ(Encrypt::decrypt(context->tokensSalvos[0]), QStringLiteral("conta-T1"));
    server.setDefault(ScriptedAnswer(200, R"({"code":"123456"})"));
    // This is a new client object, so the token has to outlive the one that signed in. The count
    // of three, two from before plus this call, shows that no second sign-in took place.
    EXPECT_EQ(QuelvoApi().post(QStringLiteral("operador/confirmar_email"), Json{{"cnpj", "1"}})["code"], "123456");
    EXPECT_EQ(server.requestCount(), 3u);
    EXPECT_EQ(server.lastRequest().header("token"), "conta-T1");
}

TEST_F(QuelvoApiTest, AStoredTokenIsUsedWithoutSigningIn)
{
    // The column holds encrypted text, so the test seeds it through Encrypt::encrypt; the header
    // checked below carries the decrypted value.
    context->tokenApiColuna = std::optional<QString>(Encrypt::encrypt(QStringLiteral("guardado-T0")));
    server.setDefault(ScriptedAnswer(200, R"({"windows":"2.0.0"})"));
    EXPECT_EQ(QuelvoApi().get()["windows"], "2.0.0");
    EXPECT_EQ(pathsOf(server), Paths({"GET /public/api/v1/version/app"}));
    EXPECT_EQ(server.lastRequest().header("token"), "guardado-T0");
}

TEST_F(QuelvoApiTest, ARefusedTokenLeadsToOneNewSignInAndOneRepeat)
{
    context->tokenApiColuna = std::optional<QString>(Encrypt::encrypt(QStringLiteral("vencido")));
    server.answer("POST", "/public/api/v1/token/generate", ScriptedAnswer(200, R"({"token":"conta-T2"})"));
    // Two answers for the same method and path are served in turn: the first call is refused with
    // 403, the repeat gets the 200.
    server.answer("POST", "/public/api/v1/quelvo/excluir_conta", ScriptedAnswer(403, "{}"));
    server.answer("POST", "/public/api/v1/quelvo/excluir_conta", ScriptedAnswer(200, R"({"ok":true})"));

    EXPECT_EQ(QuelvoApi().post(QStringLiteral("quelvo/excluir_conta"), Json{{"cnpj", "1"}}), Json({{"ok", true}}));
    EXPECT_EQ(pathsOf(server), Paths({"POST /public/api/v1/quelvo/excluir_conta", "POST /public/api/v1/token/generate",
                                      "POST /public/api/v1/quelvo/excluir_conta"}));
    const auto requests = server.requests();
    EXPECT_EQ(requests[0].header("token"), "vencido");
    EXPECT_EQ(requests[2].header("token"), "conta-T2");
    for (const QString& secret : {QStringLiteral("vencido"), QStringLiteral("conta-T2"), kSegredoConta})
        EXPECT_FALSE(logText().contains(secret)) << secret.toStdString();

    // A second refusal is the caller's error: no endless loop.
    FakeHttpServer refusing;
    setEnv("QUELVO_API_URL", refusing.baseUrl() + "/public/api/");
    refusing.answer("POST", "/public/api/v1/token/generate", ScriptedAnswer(200, R"({"token":"outro"})"));
    // One scripted answer covers both tries, because the last one for a path keeps being served.
    refusing.answer("POST", "/public/api/v1/quelvo/excluir_conta", ScriptedAnswer(403, "{}"));
    EXPECT_EQ(capture([] { QuelvoApi().post(QStringLiteral("quelvo/excluir_conta"), Json{{"cnpj", "1"}}); }).type,
              "ApiNoPermissionAccess");
    // Request, sign-in and repeat make three. A token is still known from the first half, so this
    // run starts with the refused call and not with a sign-in.
    EXPECT_EQ(refusing.requestCount(), 3u);
    EXPECT_TRUE(logText().contains(QStringLiteral("Acesso Negado.")));
}

TEST_F(QuelvoApiTest, SignInFailuresHaveTheirOwnMessages)
{
    // tokenApiColuna tells two empty states apart: std::nullopt means there is no settings record,
    // while the empty optional QString assigned further down means a record whose token column is
    // empty. The first fails although the server has a token ready; the second does ask for one.
    context->tokenApiColuna = std::nullopt;  // no settings record
    server.answer("POST", "/public/api/v1/token/generate", ScriptedAnswer(200, R"({"token":"x"})"));
    EXPECT_EQ(capture([] { QuelvoApi().post(QStringLiteral("a"), Json{{"cnpj", "1"}}); }).message,
              QStringLiteral("Erro ao carregar as informações do aplicativo para gerar o token."));

    context->tokenApiColuna = std::optional<QString>();
    FakeHttpServer noToken;
    setEnv("QUELVO_API_URL", noToken.baseUrl() + "/public/api/");
    // Status 200 is not enough: an answer without a "token" field counts as a failed sign-in. The
    // single request shows that the call to "a" is then not sent.
    noToken.setDefault(ScriptedAnswer(200, R"({"outro":"campo"})"));
    EXPECT_EQ(capture([] { QuelvoApi().post(QStringLiteral("a"), Json{{"cnpj", "1"}}); }).message,
              QStringLiteral("Token inválido"));
    EXPECT_EQ(noToken.requestCount(), 1u);
    EXPECT_TRUE(context->tokensSalvos.isEmpty());
    EXPECT_FALSE(logText().contains(kSegredoConta));
}

TEST_F(QuelvoApiTest, DefaultQueryParametersAreAddedWithoutOverridingTheCallers)
{
    server.setDefault(ScriptedAnswer(200, "{}"));
    struct Case {
        Json given;
        // A multimap keeps repeated names, so a default added next to the caller's own value would
        // show up as a second entry and fail the comparison.
        std::multimap<std::string, std::string> expected;
    };
    // With no parameters just the default is sent; appName "Outro" from the caller replaces
    // "Tarmelo"; an unrelated parameter is sent together with the default.
    const Case cases[] = {
        {nullptr, {{"appName", "Tarmelo"}}},
        {Json{{"appName", "Outro"}}, {{"appName", "Outro"}}},
        {Json{{"plataforma", "windows"}}, {{"appName", "Tarmelo"}, {"plataforma", "windows"}}},
    };
    for (const Case& c : cases) {
        // The second argument, false, leaves out the token, so these calls need no sign-in answer.
        QuelvoApi().get(c.given, false);
        EXPECT_EQ(server.lastRequest().query, c.expected) << c.given.dump();
        EXPECT_EQ(server.lastRequest().header("token"), "");
    }
}

class BaseCentralizadaApiTest : public ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        setEnv("BASE_CENTRALIZADA_API_URL", server.baseUrl() + "/api/");
        context->base.idDispositivo = QStringLiteral("d5a1c3e0-0000-1000-8000-000000000001");
    }
    FakeHttpServer server;
};

TEST_F(BaseCentralizadaApiTest, TheFirstRefusalSignsInWithTheEncryptedCpfCnpjAndRepeatsTheRequest)
{
    // The first call gets 401 and the repeat 200. Unlike QuelvoApi, this client sends its first
    // request without a token and signs in when refused.
    server.answer("GET", "/api/v1/produtos", ScriptedAnswer(401, "{}"));
    server.answer("GET", "/api/v1/produtos", ScriptedAnswer(200, R"({"data":[{"id":"p1"}]})"));
    server.answer("POST", "/api/v1/usuarios/autenticar", ScriptedAnswer(200, R"({"accessToken":"portador-1"})"));

    EXPECT_EQ(BaseCentralizadaApi().get(QStringLiteral("produtos")), Json::parse(R"([{"id":"p1"}])"));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    // Relies on no token being left over from another test: bearerToken() is static, so the token
    // is not tied to one client object.
    EXPECT_EQ(requests[0].header("Authorization"), "");
    EXPECT_EQ(requests[0].header("Chave"), kChaveNuvem.toStdString());
    EXPECT_EQ(requests[0].header("serialDispositivo"), "SERIAL-01");
    EXPECT_EQ(requests[1].path, "/api/v1/usuarios/autenticar");
    // cpfCnpj and senha hold the same number, the second encrypted under kChaveCriptografia
    // instead of the installation key. The same text and key give the same cipher text, which is
    // what lets the test compute the expected value.
    EXPECT_EQ(bodyOf(requests[1]), (Json{{"cpfCnpj", "11222333000181"},
                                         {"senha", Encrypt::encrypt(QStringLiteral("11222333000181"), kChaveCriptografia.toUtf8()).toStdString()},
                                         {"dispositivo", "d5a1c3e0-0000-1000-8000-000000000001"}}));
    EXPECT_EQ(requests[2].header("Authorization"), "Bearer portador-1");
    EXPECT_EQ(BaseCentralizadaApi::bearerToken(), QStringLiteral("portador-1"));

    // The refused request was logged, without the key, the password or the token.
    const QString log = logText();
    EXPECT_TRUE(log.contains(QStringLiteral("/api/v1/produtos")));
    for (const QString& secret : {kChaveNuvem, QStringLiteral("portador-1"), q(bodyOf(requests[1])["senha"].get<std::string>())})
        EXPECT_FALSE(log.contains(secret)) << secret.toStdString();
}

TEST_F(BaseCentralizadaApiTest, ASecondRefusalOrARefusedSignInEndsTheRequest)
{
    server.answer("PUT", "/api/v1/vendas/1", ScriptedAnswer(401, "{}"));
    server.answer("POST", "/api/v1/usuarios/autenticar", ScriptedAnswer(200, R"({"accessToken":"portador-2"})"));
    EXPECT_EQ(capture([] { BaseCentralizadaApi().put(QStringLiteral("vendas/1"), Json{{"id", 1}}); }).type,
              "UnauthorizedException");
    EXPECT_EQ(pathsOf(server), Paths({"PUT /api/v1/vendas/1", "POST /api/v1/usuarios/autenticar", "PUT /api/v1/vendas/1"}));

    FakeHttpServer refusing;
    setEnv("BASE_CENTRALIZADA_API_URL", refusing.baseUrl() + "/api/");
    // Here the sign-in is refused as well. There is no new token to repeat with, so the DELETE is
    // sent once and the caller sees the same exception type.
    refusing.setDefault(ScriptedAnswer(401, "{}"));
    EXPECT_EQ(capture([] { BaseCentralizadaApi().deleteRequest(QStringLiteral("vendas/1")); }).type,
              "UnauthorizedException");
    EXPECT_EQ(pathsOf(refusing), Paths({"DELETE /api/v1/vendas/1", "POST /api/v1/usuarios/autenticar"}));

    // Other errors pass unchanged, without a sign-in.
    FakeHttpServer locked;
    setEnv("BASE_CENTRALIZADA_API_URL", locked.baseUrl() + "/api/");
    // The text for the caller is taken from errors.messages in the body.
    locked.setDefault(ScriptedAnswer(423, R"({"errors":{"messages":["Registro bloqueado"]}})"));
    EXPECT_EQ(capture([] { BaseCentralizadaApi().patch(QStringLiteral("p"), Json::object()); }).message,
              QStringLiteral("Registro bloqueado"));
    EXPECT_EQ(locked.requestCount(), 1u);
}

TEST_F(BaseCentralizadaApiTest, SignInWithAGivenDeviceAndWithoutACompany)
{
    server.setDefault(ScriptedAnswer(200, R"({"accessToken":"portador-3"})"));
    EXPECT_EQ(BaseCentralizadaApi().gerarToken(QStringLiteral("00000000-0000-0000-0000-000000000000")),
              QStringLiteral("portador-3"));
    EXPECT_EQ(bodyOf(server.lastRequest())["dispositivo"], "00000000-0000-0000-0000-000000000000");

    // The company supplies the cpfCnpj and the password, so without it the call fails before
    // anything is sent; the request count stays at one.
    context->empresa.reset();
    EXPECT_EQ(capture([] { BaseCentralizadaApi().gerarToken(); }).message, QStringLiteral("Dados empresa não cadastrado"));
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(BaseCentralizadaApiTest, TheLocalNetworkServerIsReachedOnItsPortOverPlainHttp)
{
    context->base.ambienteNuvem = false;
    // With no server address set, the local URL falls back to localhost; port 5185 and "/api/"
    // stay the same either way.
    EXPECT_EQ(BaseCentralizadaApi::urlRedeLocal(), QStringLiteral("http://localhost:5185/api/"));
    context->base.ipServidorLocal = QStringLiteral("10.11.12.13");
    EXPECT_EQ(BaseCentralizadaApi::urlRedeLocal(), QStringLiteral("http://10.11.12.13:5185/api/"));

    // The fake stands in as a proxy, so the request really leaves for the local server's address.
    setEnv("http_proxy", server.baseUrl());
    // An exclusion list inherited from the machine could let the request bypass the proxy, so it
    // is emptied.
    setEnv("no_proxy", "");
    server.setDefault(ScriptedAnswer(200, R"([])"));
    BaseCentralizadaApi().getAll(QStringLiteral("dispositivos"));
    const auto r = server.lastRequest();
    EXPECT_EQ(r.header("Host"), "10.11.12.13:5185");
    // A client talking to a proxy puts the whole URL in the request line, so the path is searched
    // for and not compared exactly.
    EXPECT_NE(r.path.find("/api/v1/dispositivos"), std::string::npos) << r.path;

    // Back in the cloud, the next request goes to the cloud address again.
    qunsetenv("http_proxy");
    // The switch applies to the next client built. The proxy has to be gone by now, or the exact
    // checks below would not show a direct call.
    context->base.ambienteNuvem = true;
    BaseCentralizadaApi().getAll(QStringLiteral("dispositivos"));
    EXPECT_EQ(server.lastRequest().path, "/api/v1/dispositivos");
    EXPECT_EQ(server.lastRequest().header("Host"), "127.0.0.1:" + std::to_string(server.port()));
}

TEST_F(BaseCentralizadaApiTest, VersionAndCloudAddress)
{
    // Queued answers are served in order. The first has no version, so the client reports "1.0.0";
    // the second gives "2.4.1".
    server.enqueue(ScriptedAnswer(200, "{}"));
    server.enqueue(ScriptedAnswer(200, R"({"version":"2.4.1"})"));
    EXPECT_EQ(BaseCentralizadaApi().getApiVersion(), QStringLiteral("1.0.0"));
    EXPECT_EQ(BaseCentralizadaApi().getApiVersion(), QStringLiteral("2.4.1"));
    EXPECT_EQ(server.lastRequest().path, "/api/v1/version");
    EXPECT_EQ(BaseCentralizadaApi::baseUrlNuvem(), q(server.baseUrl() + "/api/v1"));
}

class OutrosServicosTest : public ApiTest {
protected:
    FakeHttpServer server;
};

TEST_F(OutrosServicosTest, PaymentOrdersSignInOnRefusalAndRepeatOnce)
{
    // No slash at the end this time: the client still joins the address to "ordemPagamento/77"
    // with one, and it adds no version segment.
    setEnv("ORDEM_PAGAMENTO_URL", server.baseUrl() + "/api");
    server.answer("GET", "/api/ordemPagamento/77", ScriptedAnswer(401, "{}"));
    server.answer("GET", "/api/ordemPagamento/77", ScriptedAnswer(200, R"({"data":{"numero":77}})"));
    server.answer("POST", "/api/empresa/authenticate", ScriptedAnswer(200, R"({"token":"ordem-T1","validade":1})"));

    EXPECT_EQ(OrdemPagamentoApi().get(QStringLiteral("ordemPagamento/77")), Json({{"numero", 77}}));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].header("Authorization"), "");
    EXPECT_EQ(bodyOf(requests[1]), (Json{{"nome", "Padaria Teste"}, {"cpfCnpj", "11222333000181"}, {"idCliente", 42}}));
    EXPECT_EQ(requests[2].header("Authorization"), "Bearer ordem-T1");

    context->cliente.reset();
    // Called directly, autenticar returns the whole answer, validade included. A missing client
    // does not stop it; idCliente then reads as null.
    EXPECT_EQ(OrdemPagamentoApi().autenticar(), Json({{"token", "ordem-T1"}, {"validade", 1}}));
    EXPECT_TRUE(bodyOf(server.lastRequest())["idCliente"].is_null());

    FakeHttpServer refusing;
    setEnv("ORDEM_PAGAMENTO_URL", refusing.baseUrl() + "/api");
    refusing.setDefault(ScriptedAnswer(401, "{}"));
    EXPECT_EQ(capture([] { OrdemPagamentoApi().deleteRequest(QStringLiteral("ordemPagamento/77")); }).type,
              "UnauthorizedException");
    EXPECT_EQ(pathsOf(refusing), Paths({"DELETE /api/ordemPagamento/77", "POST /api/empresa/authenticate"}));
}

TEST_F(OutrosServicosTest, EachClientUsesItsAddressVersionAndKeyHeader)
{
    server.setDefault(ScriptedAnswer(200, R"({"ok":true})"));
    setEnv("CATALOGO_ONLINE_API_URL", server.baseUrl() + "/catalogo/api/");
    setEnv("CONSULTA_CEP_API_URL", server.baseUrl() + "/ceps/");
    setEnv("PRODUTO_API_URL", server.baseUrl() + "/produto/api/");
    setEnv("VINCULACAO_API_URL", server.baseUrl() + "/vinculacao/api/");
    setEnv("CONTA_DIGITAL_URL", server.baseUrl() + "/");

    struct Case {
        std::function<void()> call;
        std::string methodAndPath;
        std::string header;
        std::string value;
    };
    // The clients shape their paths differently. The CEP loses its hyphen, 01001-000 becoming
    // 01001000, and gets no version segment. A catalogue POST without a path goes to domains.
    // ContaDigitalApi::get takes an access token and not a path: "acesso-1" goes into the
    // Authorization header while the path stays /api/usuario/saldo. Its post has no token, which
    // leaves the bare word Bearer.
    const Case cases[] = {
        {[] { CatalogoOnlineApi().post(Json{{"Subdominio", "padaria"}}); }, "POST /catalogo/api/v1/domains", "key",
         kChaveCatalogo.toStdString()},
        {[] { CatalogoOnlineApi().get(QStringLiteral("domains/available/padaria")); },
         "GET /catalogo/api/v1/domains/available/padaria", "key", kChaveCatalogo.toStdString()},
        {[] { ConsultaCepApi().get(QStringLiteral("01001-000")); }, "GET /ceps/01001000", "Chave", kChaveCep.toStdString()},
        {[] { ProdutoApi().get(QStringLiteral("produtos/consulta/SP/7891000100103")); },
         "GET /produto/api/v1/produtos/consulta/SP/7891000100103", "token", kTokenProduto.toStdString()},
        {[] { VinculacaoApi().post(Json{{"codigo", 1}}); }, "POST /vinculacao/api/v1/vinculacao-aplicativo", "Chave",
         kChaveVinculacao.toStdString()},
        // The receiver trims the blank after "Bearer"; the REST client test reads it on the wire.
        {[] { ContaDigitalApi().post(Json{{"app", "x"}}); }, "POST /api/aplicativo/registrar", "Authorization", "Bearer"},
        {[] { ContaDigitalApi().get(QStringLiteral("acesso-1")); }, "GET /api/usuario/saldo", "Authorization",
         "Bearer acesso-1"},
    };
    for (const Case& c : cases) {
        c.call();
        const RecordedRequest r = server.lastRequest();
        EXPECT_EQ(r.method + " " + r.path, c.methodAndPath);
        EXPECT_EQ(r.header(c.header), c.value) << c.methodAndPath;
        EXPECT_EQ(r.header("appVersion"), "1.0.0") << c.methodAndPath;
    }

    // An order deletion sends the digital-account token instead of the device headers.
    CatalogoOnlineApi().deleteRequest(QStringLiteral("/pedidos/p-9"), nullptr,
                                      HttpHeaders{{QStringLiteral("contaDigitalToken"), QStringLiteral("cdt-1")}});
    // Headers passed by the caller replace the device headers, which is why appVersion is empty,
    // but the client's own key is still added. The leading slash of "/pedidos/p-9" does not lead
    // to a double slash.
    const RecordedRequest r = server.lastRequest();
    EXPECT_EQ(r.method + " " + r.path, "DELETE /catalogo/api/v1/pedidos/p-9");
    EXPECT_EQ(r.header("contaDigitalToken"), "cdt-1");
    EXPECT_EQ(r.header("appVersion"), "");
    EXPECT_EQ(r.header("key"), kChaveCatalogo.toStdString());

    server.setDefault(ScriptedAnswer(204, ""));
    EXPECT_EQ(capture([] { ConsultaCepApi().get(QStringLiteral("99999-999")); }).type, "NoContentException");
}

TEST_F(OutrosServicosTest, ThePortalSendsOnlyItsKeyAndAnswersWithPlainMessages)
{
    setEnv("PORTAL_URL", server.baseUrl());
    server.answer("PUT", "/clouds/quelvo-cloud/ambiente-servidor", ScriptedAnswer(200, R"({"ok":true})"));
    server.answer("GET", "/clientes", ScriptedAnswer(500, "{}"));
    // The delay of 1500 ms is well beyond the 300 ms allowed below, so the time-out comes first.
    server.answer("GET", "/lento", ScriptedAnswer(200, "{}").after(std::chrono::milliseconds(1500)));

    EXPECT_EQ(PortalApi().put(Json{{"idCliente", 42}, {"ambienteServidor", 1}}), Json({{"ok", true}}));
    RecordedRequest r = server.lastRequest();
    EXPECT_EQ(r.header("key"), kChavePortal.toStdString());
    EXPECT_EQ(r.header("appVersion"), "");
    EXPECT_EQ(bodyOf(r), (Json{{"idCliente", 42}, {"ambienteServidor", 1}}));

    const Caught status = capture([] { PortalApi().get(QStringLiteral("clientes"), Json{{"cnpj", "1"}}); });
    EXPECT_EQ(status.type, "AppException");
    // The body offers no message, so the standard phrase for status 500 is used.
    EXPECT_EQ(status.message, QStringLiteral("Internal Server Error"));
    EXPECT_EQ(server.lastRequest().query.find("cnpj")->second, "1");

    PortalApi impatient;
    impatient.timeoutMs = 300;
    EXPECT_EQ(capture([&] { impatient.get(QStringLiteral("lento")); }).message,
              QStringLiteral("Tempo limite de conexão excedido."));

    setEnv("PORTAL_URL", "http://127.0.0.1:" + std::to_string(closedPort()) + "/");
    EXPECT_EQ(capture([] { PortalApi().get(QStringLiteral("x")); }).message,
              QStringLiteral("Não foi possível se conectar com o servidor"));

    // A server certified by an authority the client has not been told about gives the same message
    // as a closed port. The authority is declared before the server that points to it, so it is
    // destroyed later.
    test_support::TestCa otherCa("Outra CA");
    FakeHttpServer stranger(test_support::TlsOptions{&otherCa, nullptr});
    setEnv("PORTAL_URL", stranger.baseUrl());
    EXPECT_EQ(capture([] { PortalApi().get(QStringLiteral("x")); }).message,
              QStringLiteral("Não foi possível se conectar com o servidor"));
    // The TLS handshake fails before any HTTP is sent, so the server records no request.
    EXPECT_EQ(stranger.requestCount(), 0u);
}
