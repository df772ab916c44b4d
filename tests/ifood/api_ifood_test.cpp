#include <sys/stat.h>

#include "ifood_fixture.h"
#include "modules/integracoes/delivery/submodules/ifood/api/ifood_utils.h"
#include "modules/integracoes/delivery/submodules/ifood/merchant/merchant_ifood_service.h"

namespace {

using test_support::FakeIFood;
using Falha = FakeIFood::Falha;

// The path as the fake receives it, with the merchant already filled in. It serves to script
// answers and to count calls, and must match what status() produces.
const std::string kStatus = "/merchant/v1.0/merchants/m-1/status";
const std::string kToken = "/authentication/v1.0/oauth/token";

class ApiIFoodTest : public IFoodFixture {
protected:
    void SetUp() override
    {
        IFoodFixture::SetUp();
        fake->addMerchant({"m-1", "Pizzaria Boa", "Boa Ltda", {}, {}});
        fake->addMerchant({"m-2", "Lanches Bons", "Bons Ltda", {}, {}});
    }
    ApiIFood api{service};
    // Builds a fresh request each time, so a test can change headers, variables or flags without
    // affecting the next call.
    ApiIFoodRequest status()
    {
        ApiIFoodRequest r;
        r.path = QStringLiteral("/merchant/v1.0/merchants/:merchantId/status");
        r.pathVariables = {{QStringLiteral(":merchantId"), QStringLiteral("m-1")}};
        return r;
    }
    // The message and status of what `fn` threw, and the class in the hierarchy.
    struct Falhou {
        QString mensagem;
        // -1 means there is no status to report, either because nothing was thrown or because the
        // exception is a plain AppException. A transport failure, where no HTTP answer came, is
        // reported as 0.
        int status = -1;
        std::string classe;
    };
    // Handlers are tried in the order written, so the specific classes come before
    // ApiIFoodException, and AppException comes last; a base class placed earlier would swallow
    // its subclasses. An exception outside these types is not caught here and fails the test.
    template <typename Fn>
    Falhou falha(Fn fn)
    {
        try {
            fn();
        } catch (const ApiIFoodTimeoutException& e) {
            return {e.message(), e.statusCode(), "timeout"};
        } catch (const ApiIFoodResendException& e) {
            return {e.message(), e.statusCode(), "resend"};
        } catch (const ApiIFoodNotFoundException& e) {
            return {e.message(), e.statusCode(), "notFound"};
        } catch (const ApiIFoodCatalogNotFoundException& e) {
            return {e.message(), e.statusCode(), "catalogNotFound"};
        } catch (const AtualizacaoTokenException& e) {
            return {e.message(), e.statusCode(), "token"};
        } catch (const ApiIFoodException& e) {
            return {e.message(), e.statusCode(), "api"};
        } catch (const AppException& e) {
            return {e.message(), -1, "app"};
        }
        // Success is a value too, so a test can require "none" just as it requires an error class.
        return {QStringLiteral("(nothing thrown)"), -1, "none"};
    }
    std::vector<std::string> caminhos() const
    {
        std::vector<std::string> out;
        for (const auto& r : fake->requests()) out.push_back(r.method + " " + r.path);
        return out;
    }
};

TEST_F(ApiIFoodTest, SignInWithAUserCodeGivesAPairTheMarketplaceAccepts)
{
    const ApiIFoodUserCode codigo = ApiIFoodUserCode::get();
    EXPECT_FALSE(codigo.userCode.isEmpty());
    EXPECT_TRUE(codigo.verificationUrlComplete.endsWith(QStringLiteral("?c=") + codigo.userCode));
    const auto pedido = fake->requests().back();
    EXPECT_EQ(pedido.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(pedido.body, "clientId=" + fake->cliente().clientId);

    // aprovar() plays the user who accepts the code in the browser and returns the authorization
    // code, which is then exchanged together with the verifier.
    const QString autorizacao = QString::fromStdString(fake->aprovar(codigo.userCode.toStdString()));
    const ApiIFoodToken token = ApiIFoodToken::get(codigo.authorizationCodeVerifier, autorizacao);
    EXPECT_TRUE(fake->accessTokenValido(token.accessToken.toStdString()));
    EXPECT_TRUE(fake->refreshTokenValido(token.refreshToken.toStdString()));
    EXPECT_EQ(fake->requests().back().body.rfind("clientId=", 0), 0u);

    // Used once: the same code again, a wrong one and an expired one are all refused.
    EXPECT_EQ(falha([&] { ApiIFoodToken::get(codigo.authorizationCodeVerifier, autorizacao); }).mensagem,
              QStringLiteral("Código de autorização inválido."));
    EXPECT_EQ(falha([&] { ApiIFoodToken::get(codigo.authorizationCodeVerifier, QStringLiteral("errado")); }).status, 401);
    // A second code is needed because the first has been spent and would be refused for that
    // reason, not for its age.
    const ApiIFoodUserCode outro = ApiIFoodUserCode::get();
    const QString tarde = QString::fromStdString(fake->aprovar(outro.userCode.toStdString()));
    // The clock moves after the approval, so the code was good when issued and has lapsed when it
    // is exchanged.
    fake->avancarRelogio(std::chrono::minutes(11));
    EXPECT_EQ(falha([&] { ApiIFoodToken::get(outro.authorizationCodeVerifier, tarde); }).mensagem,
              QStringLiteral("Código de autorização inválido."));
}

TEST_F(ApiIFoodTest, SignInFailuresAreToldInPortugueseAndNothingIsSentWithoutThePair)
{
    // The fake does not know this client, so the text expected below comes from the error in its
    // answer and not from the client's own wording.
    InstalacaoSettings::setValue(QStringLiteral("ifoodClientIdProducao"), QStringLiteral("desconhecido"));
    EXPECT_EQ(falha([] { ApiIFoodUserCode::get(); }).mensagem, QStringLiteral("Unauthorized - Invalid client"));

    ApiIFoodCredenciais::limpar();
    const size_t antes = fake->requests().size();
    EXPECT_EQ(falha([] { ApiIFoodToken::get(QStringLiteral("v"), QStringLiteral("c")); }).mensagem,
              QStringLiteral("Não foi possível realizar a autenticação."));
    // An unchanged count shows that the missing pair was noticed before a request went out.
    EXPECT_EQ(fake->requests().size(), antes);

    // No marketplace there at all: the client's failure, never the library's English.
    ApiIFoodCredenciais::definirPelaEmpresa(QStringLiteral("11222333000181"));
    // The credentials were restored just above; without them the call would stop before trying to
    // connect. Nothing is expected to listen on port 1, so the connection itself fails.
    qputenv("IFOOD_API_URL", "https://127.0.0.1:1");
    EXPECT_EQ(falha([] { ApiIFoodUserCode::get(); }).mensagem,
              QStringLiteral("Não foi possível conectar ao iFood. Verifique a conexão com a internet."));
}

TEST_F(ApiIFoodTest, TheHomologationCompanyUsesTheOtherPair)
{
    // The setting holds the CNPJ with punctuation and the company is given with digits alone. The
    // two must still match, so the comparison cannot be one of raw text.
    InstalacaoSettings::setValue(QStringLiteral("ifoodCnpjHomologacao"), QStringLiteral("99.888.777/0001-66"));
    InstalacaoSettings::setValue(QStringLiteral("ifoodClientIdHomologacao"), QStringLiteral("homolog-id"));
    InstalacaoSettings::setValue(QStringLiteral("ifoodClientSecretHomologacao"), QStringLiteral("homolog-secret"));
    // The fake refuses clients it does not know, so the second pair is registered before it is
    // used.
    fake->addCliente({"homolog-id", "homolog-secret"});
    ApiIFoodCredenciais::definirPelaEmpresa(QStringLiteral("99888777000166"));
    // The value is optional, so an undecided environment can be told apart from homologation,
    // which is false.
    EXPECT_EQ(ApiIFoodCredenciais::producao(), std::optional<bool>(false));
    ApiIFoodUserCode::get();
    EXPECT_EQ(fake->requests().back().body, "clientId=homolog-id");
    ApiIFoodCredenciais::definirPelaEmpresa(QStringLiteral("11222333000181"));
    EXPECT_EQ(ApiIFoodCredenciais::producao(), std::optional<bool>(true));
}

TEST_F(ApiIFoodTest, ACallCarriesTheBearerItsHeadersAndFilledPathVariables)
{
    // No row is stored yet, so the call must fail locally and leave the fake's list empty.
    EXPECT_EQ(falha([&] { api.execute(status()); }).mensagem, QStringLiteral("Configuração do iFood não realizada."));
    EXPECT_TRUE(fake->requests().empty());

    // The api object that has just refused now works, which shows that the configuration is read
    // at each call and not kept from construction.
    const ConfiguracaoIFoodDto row = linhaConectada();
    ApiIFoodRequest r = status();
    r.path = QStringLiteral("/merchant/v1.0/merchants/:merchantId/status");
    // Both texts need encoding: a raw & in the value would end the parameter at "c" and begin
    // another one named "d".
    r.queryString = {{QStringLiteral("a b"), QStringLiteral("c&d")}};
    r.adicionalHeaders = {{QStringLiteral("x-polling-merchants"), QStringLiteral("m-1")}};
    const QByteArray body = api.execute(r);
    EXPECT_TRUE(body.contains("Loja aberta"));
    const auto pedido = fake->requests().back();
    EXPECT_EQ(pedido.header("Authorization"), "Bearer " + row.accessToken->toStdString());
    EXPECT_EQ(pedido.header("x-polling-merchants"), "m-1");
    EXPECT_EQ(pedido.query.find("a b")->second, "c&d");

    // Only the first occurrence of a variable, and its value percent-encoded.
    EXPECT_EQ(ApiIFood::preencherVariaveis(QStringLiteral("/x/:id/y/:id"), {{QStringLiteral(":id"), QStringLiteral("a b")}}),
              QStringLiteral("/x/a%20b/y/:id"));
    // An extra "Authorization" replaces the bearer.
    ApiIFoodRequest outro = status();
    // The name is in lower case on purpose, since header names are compared without regard to
    // case.
    outro.adicionalHeaders = {{QStringLiteral("authorization"), QStringLiteral("Bearer outro")}};
    // The fake refuses this bearer. Without the flag the client would start a renewal, and the
    // last recorded request might no longer be this one.
    outro.generateNewTokenOnError = false;
    falha([&] { api.execute(outro); });
    EXPECT_EQ(fake->requests().back().header("Authorization"), "Bearer outro");
}

TEST_F(ApiIFoodTest, AnIdThatCouldLeaveItsPathSegmentIsRefusedBeforeSending)
{
    // The row is stored first so that a refusal can come only from the identifier and not from
    // missing configuration.
    linhaConectada();
    // Each value holds something that could change the path or the request: a slash, a query or
    // fragment mark, a line break, a backslash, or the parent folder. ".." has no character that
    // percent-encoding would alter, so encoding alone would not hold it back.
    for (const QString& id : {QStringLiteral("m-1/../m-2"), QStringLiteral("m?x=1"), QStringLiteral("m#f"), QStringLiteral(".."),
                              QStringLiteral("m\n1"), QStringLiteral("a\\b")}) {
        SCOPED_TRACE(id.toStdString());
        ApiIFoodRequest r = status();
        r.pathVariables = {{QStringLiteral(":merchantId"), id}};
        const size_t antes = fake->requests().size();
        EXPECT_TRUE(falha([&] { api.execute(r); }).mensagem.startsWith(QStringLiteral("Identificador inválido para o iFood")));
        EXPECT_EQ(fake->requests().size(), antes);
    }
}

TEST_F(ApiIFoodTest, AnExpiredTokenIsRenewedOnceStoredAndTheCallRetriedWithItsHeaders)
{
    const ConfiguracaoIFoodDto row = linhaConectada();
    fake->avancarRelogio(std::chrono::hours(7));  // past the token's six hours
    ApiIFoodRequest r = status();
    r.adicionalHeaders = {{QStringLiteral("x-polling-merchants"), QStringLiteral("m-1")}};
    EXPECT_TRUE(api.execute(r).contains("Loja aberta"));
    // The whole exchange: the first GET is refused because the token has expired, the POST renews
    // the pair, and the second GET succeeds. One more or one fewer request fails the comparison.
    EXPECT_EQ(caminhos(), (std::vector<std::string>{"GET " + kStatus, "POST " + kToken, "GET " + kStatus}));
    const auto reqs = fake->requests();
    EXPECT_EQ(reqs[1].body, "clientId=" + fake->cliente().clientId + "&clientSecret=" + fake->cliente().clientSecret +
                                "&grantType=refresh_token&refreshToken=" + row.refreshToken->toStdString());
    // The repeated call must be built from the original request, extra headers included, with only
    // the bearer replaced.
    EXPECT_EQ(reqs[2].header("x-polling-merchants"), "m-1");
    // The row is read again because the renewal saves the new pair through the service, while row
    // still holds the old one.
    const auto agora = service->getFirst();
    EXPECT_NE(agora->accessToken, row.accessToken);
    EXPECT_EQ(reqs[2].header("Authorization"), "Bearer " + agora->accessToken->toStdString());
    EXPECT_TRUE(fake->refreshTokenValido(agora->refreshToken->toStdString()));
    // Since the old refresh token is void after one use, a renewal that was not saved would leave
    // the installation unable to renew again.
    EXPECT_FALSE(fake->refreshTokenValido(row.refreshToken->toStdString())) << "the fake rotates by default";
}

TEST_F(ApiIFoodTest, ACallRefusedTwiceSendsTwoRequestsAndOneRenewal)
{
    linhaConectada();
    // Two scripted refusals: the first meets the original call and the second meets the retry made
    // with the new token.
    fake->roteirizar("GET", kStatus, {Falha::nao401});
    fake->roteirizar("GET", kStatus, {Falha::nao401});
    const Falhou f = falha([&] { api.execute(status()); });
    // The class is "api" and not "token" because the renewal itself worked; it is the call that
    // was refused.
    EXPECT_EQ(f.classe, "api");
    EXPECT_EQ(f.status, 401);
    EXPECT_EQ(f.mensagem, QStringLiteral("O iFood recusou a requisição (status 401)."));
    EXPECT_EQ(fake->contar("GET", kStatus), 2u);
    // A single renewal is the limit. Without one, a marketplace that kept answering 401 would hold
    // the client in a loop.
    EXPECT_EQ(fake->contar("POST", kToken), 1u);
}

TEST_F(ApiIFoodTest, AFailedRenewalIsATokenErrorAndLeavesThePairAsItWas)
{
    struct Caso {
        const char* nome;
        std::optional<FakeIFood::Roteiro> roteiro;  // none: the stored refresh token is unknown
        QString mensagem;
    };
    // The cases differ in where the message comes from: the marketplace's error object when there
    // is one, otherwise one fixed text for a failed renewal and another for an answer that brings
    // no tokens.
    const std::vector<Caso> casos = {
        {"refused with an error object", std::nullopt, QStringLiteral("Unauthorized - Invalid refresh token")},
        {"server error without one", FakeIFood::Roteiro{Falha::corpo, {}, {}, "oops", 500},
         QStringLiteral("Não foi possível autenticar novamente o aplicativo.")},
        {"an answer without tokens", FakeIFood::Roteiro{Falha::corpo, {}, {}, R"({"type":"bearer"})", 200},
         QStringLiteral("Não foi possível realizar a autenticação.")},
        {"no content", FakeIFood::Roteiro{Falha::semConteudo204}, QStringLiteral("Não foi possível realizar a autenticação.")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Clears the previous round, so each case starts from a newly stored pair.
        db().execute(QStringLiteral("DELETE FROM config_ifood"));
        ConfiguracaoIFoodDto row = linhaConectada();
        // With no script, the stored refresh token is replaced and the fake refuses it by its own
        // rules; otherwise the token endpoint plays the given answer.
        if (!c.roteiro) {
            row.refreshToken = QStringLiteral("desconhecido");
            row = service->saveOrUpdate(row);
        } else {
            fake->roteirizar("POST", kToken, *c.roteiro);
        }
        // The refusal of the GET is what sets the renewal off; the access token itself is still
        // good.
        fake->roteirizar("GET", kStatus, {Falha::nao401});
        // The fake keeps its record through all the cases, so the check below is made against this
        // earlier count.
        const size_t gets = fake->contar("GET", kStatus);
        const Falhou f = falha([&] { api.execute(status()); });
        EXPECT_EQ(f.classe, "token");
        EXPECT_EQ(f.mensagem, c.mensagem);
        EXPECT_EQ(fake->contar("GET", kStatus), gets + 1) << "the refused call is not sent again";
        // A failed renewal must not write half a pair or an empty one, so both stored tokens are
        // compared with what was there before.
        EXPECT_EQ(service->getFirst()->accessToken, row.accessToken);
        EXPECT_EQ(service->getFirst()->refreshToken, row.refreshToken);
    }
}

TEST_F(ApiIFoodTest, TheMarketplacesErrorsBecomeTheirClassesAndTheLoggedOnesReachTheDaysLog)
{
    linhaConectada();
    // Short enough for the hanging case, which holds its answer for 3000 ms, to time out without
    // slowing the run, while normal local answers fit within it.
    ApiIFood::setTimeoutMs(400);
    struct Caso {
        const char* nome;
        FakeIFood::Roteiro roteiro;
        std::string classe;
        QString mensagem;
        int status;
        // Whether the failure must reach the day's log. In this table 204, 409, 429 and the two
        // transport failures stay out of it.
        bool registrado;
    };
    // In a script the kind is followed by the error code, the message, the body, the status and a
    // delay. A 404 is told apart by code or message: "NotFound" and "OrderNotFound" differ by
    // code, while the catalog case has the code "X" and is recognised by its message. 500 and 504
    // count as timeouts but 503 does not.
    const std::vector<Caso> casos = {
        {"403", {Falha::proibido403}, "api", QStringLiteral("O usuário está sem permissão para acessar este recurso."), 403, true},
        {"404 NotFound", {Falha::naoEncontrado404, "NotFound"}, "notFound",
         QStringLiteral("Erro ao sincronizar os dados do iFood. Tente sincronizar novamente."), 404, true},
        {"404 OrderNotFound", {Falha::naoEncontrado404, "OrderNotFound"}, "api", QStringLiteral("O pedido solicitado não foi encontrado."),
         404, true},
        {"404 catalog", {Falha::naoEncontrado404, "X", "The Catalog Not Found here"}, "catalogNotFound",
         QStringLiteral("Catálogo não encontrado"), 404, true},
        {"409", {Falha::conflito409}, "api",
         QStringLiteral("Dado já foi cadastrado no iFood.\nVerifique se não está tentando sincronizar dados com a mesma descrição."), 409,
         false},
        {"422 dispute", {Falha::invalido422, "DISPUTE_ALREADY_HAS_A_SETTLEMENT"}, "resend", QStringLiteral("Essa requisição já foi enviada."),
         422, true},
        {"422 other", {Falha::invalido422, "SOMETHING"}, "api", QStringLiteral("O iFood recusou a requisição (status 422)."), 422, true},
        {"429", {Falha::muitas429}, "api", QStringLiteral("O iFood recusou a requisição (status 429)."), 429, false},
        {"500", {Falha::erro500}, "timeout", QStringLiteral("Tempo limite de resposta foi excedido."), 500, true},
        {"503", {Falha::indisponivel503}, "api", QStringLiteral("O iFood recusou a requisição (status 503)."), 503, true},
        {"504", {Falha::gateway504}, "timeout", QStringLiteral("Tempo limite de resposta foi excedido."), 504, true},
        {"204", {Falha::semConteudo204}, "api", QStringLiteral("204 - No Content"), 204, false},
        {"hang", {Falha::pendurar, {}, {}, {}, 200, std::chrono::milliseconds(3000)}, "timeout",
         QStringLiteral("Tempo limite de resposta foi excedido."), 0, false},
        {"cut mid-body", {Falha::cortarCorpo}, "api", QStringLiteral("Falha na comunicação com o iFood."), 0, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Removes the day's file before each case, so an entry left by an earlier failure cannot
        // be taken for this one's.
        QFile::remove(QDir(workDir()).filePath(QStringLiteral("logs/") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
                                                QStringLiteral("-ifood.txt")));
        fake->roteirizar("GET", kStatus, c.roteiro);
        const Falhou f = falha([&] { api.execute(status()); });
        EXPECT_EQ(f.classe, c.classe);
        EXPECT_EQ(f.mensagem, c.mensagem);
        EXPECT_EQ(f.status, c.status);
        const QString log = ifoodLog();
        // Checks both directions: a case marked true must leave an entry, and one marked false
        // must leave none.
        EXPECT_EQ(!log.isEmpty(), c.registrado);
        if (c.registrado) EXPECT_TRUE(log.contains(QStringLiteral("Status Code: %1\n").arg(c.status)));
    }
}

TEST_F(ApiIFoodTest, TheFailureLogShowsTheRequestAsCurlWithoutItsSecrets)
{
    const ConfiguracaoIFoodDto row = linhaConectada();
    fake->roteirizar("GET", kStatus, {Falha::proibido403});
    ApiIFoodRequest r = status();
    // One harmless header and two that carry secrets. The first must show up in the logged
    // command, which proves that headers are written at all, and the other two must be left out.
    r.adicionalHeaders = {{QStringLiteral("x-polling-merchants"), QStringLiteral("m-1")}, {QStringLiteral("Cookie"), QStringLiteral("c=1")},
                          {QStringLiteral("x-api-key"), QStringLiteral("chave")}};
    falha([&] { api.execute(r); });
    const QString log = ifoodLog();
    EXPECT_TRUE(log.contains(QStringLiteral("cURL: curl -i \\\n\t-H \"x-polling-merchants: m-1\" \\\n\t\"") +
                             QString::fromStdString(fake->baseUrl() + kStatus) + QStringLiteral("\"\n")))
        << log.toStdString();
    // GET is what curl does by default, so the command names no method.
    EXPECT_FALSE(log.contains(QStringLiteral("-X")));
    EXPECT_TRUE(log.contains(QStringLiteral("Data: {\"error\":{\"code\":\"Forbidden\"")));
    EXPECT_TRUE(log.contains(QStringLiteral("Versão do aplicativo: ")));
    // Searches for the values as well as for the header name, so a token written elsewhere in the
    // entry would be found too.
    for (const QString& segredo : {*row.accessToken, QStringLiteral("Authorization"), QStringLiteral("c=1"), QStringLiteral("chave")})
        EXPECT_FALSE(log.contains(segredo)) << segredo.toStdString();

    // A body goes with -X and its quotes escaped.
    HttpRequest post;
    // curlText() only formats the request, so this address is never contacted.
    post.method = "POST";
    post.url = QStringLiteral("https://x/y?a=1");
    post.headers = {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
    post.body = QByteArray(R"([{"id":"e-1"}])");
    // Each quote inside the body gets a backslash, because the body stands between double quotes
    // in the command: {"id" becomes {\"id\".
    EXPECT_EQ(ApiIFood::curlText(post),
              QStringLiteral("curl -i \\\n\t-X POST \\\n\t-H \"Content-Type: application/json\" \\\n\t-d \"[{\\\"id\\\":\\\"e-1\\\"}]\" "
                             "\\\n\t\"https://x/y?a=1\""));

    // Owner-only folder and file.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(pathOf(QStringLiteral("logs"))).constData(), &st), 0);
    // st_mode also holds the file type, so the mask keeps just the permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const QString arquivo = pathOf(QStringLiteral("logs/") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("-ifood.txt"));
    ASSERT_EQ(::stat(QFile::encodeName(arquivo).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ApiIFoodTest, MerchantAnswersAreReadStrictlyAndAnUnknownMerchantGivesNoStore)
{
    linhaConectada();
    auto merchants = std::make_shared<MerchantIFoodService>(service);
    const auto lista = merchants->listMerchants();
    // An assertion rather than an expectation, since the next line indexes the list.
    ASSERT_EQ(lista.size(), 2u);
    EXPECT_EQ(lista[1].name, QStringLiteral("Lanches Bons"));
    const MerchantIFoodDetail d = merchants->getDetails(QStringLiteral("m-1"));
    EXPECT_EQ(d.averageTicket, 45);
    // Both the address and its latitude may be absent, so they are checked before being
    // dereferenced.
    ASSERT_TRUE(d.address && d.address->latitude);
    EXPECT_DOUBLE_EQ(*d.address->latitude, -22.9);
    ASSERT_TRUE(d.operations);
    EXPECT_EQ(d.operations->front().salesChannels.front().enabled, true);
    // Written back with the keys in order.
    EXPECT_TRUE(MerchantIFoodJson::escrever(d).startsWith(R"({"id":"m-1","name":"Pizzaria Boa","corporateName":"Boa Ltda","averageTicket":45)"));

    struct Caso {
        const char* nome;
        std::string path;
        FakeIFood::Roteiro roteiro;
        // The read that goes with the scripted path, so each answer is consumed by the call it was
        // written for.
        std::function<void()> ler;
    };
    // Except for the last case the JSON is well formed and only a type or the outer shape is
    // wrong. Nothing is converted: "45" is not taken as a number, 1 is not taken as true, and 1.5
    // is not cut down to 1.
    const std::vector<Caso> casos = {
        {"ticket as text", "/merchant/v1.0/merchants/m-1", {Falha::corpo, {}, {}, R"({"id":"m-1","averageTicket":"45"})"},
         [&] { merchants->getDetails(QStringLiteral("m-1")); }},
        {"latitude as text", "/merchant/v1.0/merchants/m-1", {Falha::corpo, {}, {}, R"({"address":{"latitude":"x"}})"},
         [&] { merchants->getDetails(QStringLiteral("m-1")); }},
        {"available as number", kStatus, {Falha::corpo, {}, {}, R"([{"available":1}])"},
         [&] { merchants->listStatus(QStringLiteral("m-1")); }},
        {"status as an object", kStatus, {Falha::corpo, {}, {}, R"({"available":true})"},
         [&] { merchants->listStatus(QStringLiteral("m-1")); }},
        {"priority as real", kStatus, {Falha::corpo, {}, {}, R"([{"message":{"priority":1.5}}])"},
         [&] { merchants->listStatus(QStringLiteral("m-1")); }},
        {"malformed", "/merchant/v1.0/merchants", {Falha::jsonMalformado}, [&] { merchants->listMerchants(); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        fake->roteirizar("GET", c.path, c.roteiro);
        EXPECT_TRUE(falha(c.ler).mensagem.startsWith(QStringLiteral("Resposta inválida do iFood")));
    }

    // A merchant the marketplace does not know gives a null store and no exception, so callers
    // have to test the pointer.
    EXPECT_EQ(IFoodMerchantDataStoreFactory::get(merchants, QStringLiteral("m-9")), nullptr);
    auto store = IFoodMerchantDataStoreFactory::get(merchants, QStringLiteral("m-2"));
    ASSERT_TRUE(store);
    EXPECT_EQ(store->merchant.peek().name, QStringLiteral("Lanches Bons"));
    EXPECT_TRUE(store->disponivel());
    EXPECT_EQ(store->tituloStatus(), QStringLiteral("Loja aberta"));
    EXPECT_FALSE(store->toString().contains(QStringLiteral("Bearer")));
}

TEST_F(ApiIFoodTest, RenewedTokensStayLocalSoAnOlderSaveFromAnotherDeviceBringsBackAVoidedPair)
{
    // Recorded behaviour: the renewal is written to this device's row only.
    const ConfiguracaoIFoodDto antiga = linhaConectada();
    fake->avancarRelogio(std::chrono::hours(7));
    // Expired by the seven hours, the token is renewed here, which replaces the stored pair and
    // voids the old refresh token.
    api.execute(status());
    EXPECT_FALSE(fake->refreshTokenValido(antiga.refreshToken->toStdString()));
    // Another device saves the row it read before the renewal (as its sync would bring it here).
    ConfiguracaoIFoodDto outra = antiga;
    // Only base is taken from the present row; the tokens are still those from before the renewal,
    // so the save puts a spent pair back in place.
    outra.base = service->getFirst()->base;
    service->saveOrUpdate(outra);
    fake->avancarRelogio(std::chrono::hours(7));
    // The access token has expired, and the refresh token was used up by the earlier renewal, so
    // the renewal is refused and the call ends as a token error.
    EXPECT_EQ(falha([&] { api.execute(status()); }).classe, "token");
}

// The installation's extra certificates, which every call over https asks for, are read again
// when their file changes; a file gone fails in Portuguese.
TEST_F(ApiIFoodTest, TheExtraCertificatesAreReadAgainWhenTheirFileChanges)
{
    linhaConectada();
    // The setting holds the path of the file. Its original content is kept in certo so that it can
    // be put back later.
    const QString ca = InstalacaoSettings::value(QStringLiteral("certificadosConfiaveisExtras"));
    QFile lido(ca);
    ASSERT_TRUE(lido.open(QIODevice::ReadOnly));
    const QByteArray certo = lido.readAll();
    lido.close();
    // The file closes when f goes out of scope, so the new text is written out before the next
    // call reads it.
    auto gravar = [&](const QByteArray& texto) {
        QFile f(ca);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto);
    };
    // A new connection each time: the certificates count at the handshake.
    auto chamar = [&] {
        HttpClient::closeKeptConnections();
        return falha([&] { api.execute(status()); });
    };
    EXPECT_EQ(chamar().classe, "none");
    // Has the PEM frame but no usable certificate, so the fake's certificate can no longer be
    // verified and the connection fails.
    gravar("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n");
    EXPECT_EQ(chamar().mensagem, QStringLiteral("Não foi possível conectar ao iFood. Verifique a conexão com a internet."));
    // With the right content back the next call must work, so a bad file must not be remembered as
    // a lasting failure.
    gravar(certo);
    EXPECT_EQ(chamar().classe, "none");
    ASSERT_TRUE(QFile::remove(ca));
    HttpRequest r;
    r.url = QString::fromStdString(fake->baseUrl() + kStatus);
    QString erro;
    try {
        // Sent through HttpClient directly, because its own message names the unreadable
        // certificates, while the iFood layer above showed a general connection message.
        HttpClient::send(r);
    } catch (const HttpFailure& f) {
        erro = f.message();
    }
    EXPECT_TRUE(erro.startsWith(QStringLiteral("Não foi possível ler os certificados confiáveis da instalação"))) << erro.toStdString();
}

TEST_F(ApiIFoodTest, NoTokenOrClientSecretReachesAnyLog)
{
    // A sign-in, a renewal and failures of each kind, every one written to the logs it reaches.
    const ApiIFoodUserCode codigo = ApiIFoodUserCode::get();
    const ApiIFoodToken token =
        ApiIFoodToken::get(codigo.authorizationCodeVerifier, QString::fromStdString(fake->aprovar(codigo.userCode.toStdString())));
    // The row is filled with the tokens of this sign-in, so the exact strings to search for are
    // known.
    ConfiguracaoIFoodDto d;
    d.iFoodHabilitado = true;
    d.accessToken = token.accessToken;
    d.refreshToken = token.refreshToken;
    service->saveOrUpdate(d);
    // Works together with the next line: the 401 starts a renewal, and the renewal meets the 500,
    // so one call passes through both failures.
    fake->roteirizar("POST", kToken, {Falha::erro500});
    fake->roteirizar("GET", kStatus, {Falha::nao401});
    falha([&] { api.execute(status()); });
    fake->roteirizar("GET", kStatus, {Falha::proibido403});
    falha([&] { api.execute(status()); });
    // A refused exchange sends the client secret as well, so this path is covered too.
    falha([&] { ApiIFoodToken::get(codigo.authorizationCodeVerifier, QStringLiteral("errado")); });
    QString tudo;
    for (const QFileInfo& f : QDir(pathOf(QStringLiteral("logs"))).entryInfoList(QDir::Files)) {
        QFile arquivo(f.absoluteFilePath());
        ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
        tudo += QString::fromUtf8(arquivo.readAll());
    }
    // Without this check an empty folder would satisfy the search for secrets and prove nothing.
    EXPECT_FALSE(tudo.isEmpty());
    for (const QString& segredo : {token.accessToken, token.refreshToken, QString::fromStdString(fake->cliente().clientSecret)})
        EXPECT_FALSE(tudo.contains(segredo)) << segredo.toStdString();
}

TEST(IFoodUtilsTest, PaymentMethodsBecomeTheSystemsForms)
{
    using M = EnumPaymentMethodIFood;
    using F = EnumFormaPagamento;
    // Four methods end up as outros, so the conversion cannot be reversed and only the names are
    // checked both ways.
    const std::vector<std::pair<M, F>> tabela = {
        {M::CREDIT, F::cartaoCredito}, {M::DEBIT, F::cartaoDebito},  {M::MEAL_VOUCHER, F::valeRefeicao}, {M::FOOD_VOUCHER, F::valeAlimentacao},
        {M::GIFT_CARD, F::outros},     {M::DIGITAL_WALLET, F::outros}, {M::PIX, F::pix},               {M::CASH, F::dinheiro},
        {M::OTHER_VOUCHER, F::outros}, {M::OTHER, F::outros},
    };
    for (const auto& [metodo, forma] : tabela) {
        EXPECT_EQ(IFoodUtils::converteFormaPagamentoIFood(metodo), forma) << PaymentMethodIFood::name(metodo).toStdString();
        // The name must lead back to the same value, which catches two methods sharing a name or a
        // name that cannot be read back.
        EXPECT_EQ(PaymentMethodIFood::fromName(PaymentMethodIFood::name(metodo)), metodo);
    }
    // An unknown name gives no value instead of falling back to OTHER, which leaves that decision
    // to the caller.
    EXPECT_EQ(PaymentMethodIFood::fromName(QStringLiteral("BITCOIN")), std::nullopt);
}

}  // namespace
