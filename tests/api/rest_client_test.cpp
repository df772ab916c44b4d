/*
 * Checks how Api builds URLs, headers and bodies, and how answers, refusals and transport errors
 * come back as JSON or as exceptions; HttpClient::send is driven directly where a test needs
 * per-request settings. Most tests script a FakeHttpServer, point an Api at it through apiFor,
 * make the call inside capture, and compare the caught type, message and status code or the
 * request the server recorded. Answers have to be scripted before the call that uses them, and
 * lastRequest is read before the next call replaces it. Where exact bytes matter, rawRequest
 * supplies a base URL and returns the request text as it was sent.
 */
#include <gtest/gtest.h>

#include "api_test.h"
#include "shared/api/api.h"

using namespace api_test;
using test_support::FakeHttpServer;
using test_support::ScriptedAnswer;

namespace {

// Points an Api at the test server. With the defaults, a call for "x" goes to /api/v1/x; version 0
// leaves the version segment out, as the tests that pass 0 rely on. The Api holds only the URL, so
// the server has to stay alive while calls are made.
Api apiFor(const FakeHttpServer& server, const std::string& basePath = "/api/", int version = 1)
{
    Api api;
    api.baseUrl = q(server.baseUrl() + basePath);
    api.version = version;
    return api;
}

}  // namespace

// Covers requestUrl alone, with no server or fixture: joining first, then percent-encoding, then
// query parameters.
TEST(ApiUrl, JoinsBaseVersionAndPathAndNormalises)
{
    // A version of 0 means that no version segment is inserted; any other value here becomes "v"
    // plus the number.
    struct Case {
        const char* base;
        int version;
        const char* path;
        const char* expected;
    };
    // In "a//b/./c/../d" the empty segment and "." vanish and ".." takes "c" with it, leaving
    // a/b/d after v2. A path that is already an absolute URL replaces base and version and is not
    // normalised, so its "x//y" survives. Valid escapes are kept with upper-case digits (%2f
    // becomes %2F), whereas "%" without two hex digits after it becomes %25, so "x%4" turns into
    // "x%254".
    const Case cases[] = {
        {"https://h.example/api", 0, "empresa/authenticate", "https://h.example/api/empresa/authenticate"},
        {"https://h.example/api/", 1, "/domains", "https://h.example/api/v1/domains"},
        {"https://h.example/api/", 1, "domains/available/loja", "https://h.example/api/v1/domains/available/loja"},
        {"https://h.example/api/", 2, "a//b/./c/../d", "https://h.example/api/v2/a/b/d"},
        {"http://127.0.0.1:5185/api/", 1, "dispositivos", "http://127.0.0.1:5185/api/v1/dispositivos"},
        {"https://h.example/ceps/", 0, "01001000", "https://h.example/ceps/01001000"},
        {"https://h.example/api/", 1, "https://outro.example/x//y", "https://outro.example/x//y"},
        {"https://h.example/api/", 1, "pedidos/com espaço", "https://h.example/api/v1/pedidos/com%20espa%C3%A7o"},
        // An encoded segment stays one segment; a lone "%" is encoded.
        {"https://h.example/api/", 1, "consulta/SP/AB%2f12%3F%23", "https://h.example/api/v1/consulta/SP/AB%2F12%3F%23"},
        {"https://h.example/api/", 1, "desconto/50%/x%4", "https://h.example/api/v1/desconto/50%25/x%254"},
    };
    for (const Case& c : cases) {
        Api api;
        api.baseUrl = QString::fromUtf8(c.base);
        api.version = c.version;
        EXPECT_EQ(api.requestUrl(QString::fromUtf8(c.path)), QString::fromUtf8(c.expected)) << c.base << " + " << c.path;
    }
    // No version is set here and the expected URL has none, so a fresh Api starts unversioned.
    Api api;
    api.baseUrl = QStringLiteral("https://h.example/api/");
    // The parameters appear in insertion order, "q" before "pagina", not sorted by key. A space is
    // written as %20 rather than "+", and "&" inside a value becomes %26 so that it cannot start
    // another parameter.
    EXPECT_EQ(api.requestUrl(QStringLiteral("busca"), Json{{"q", "a b&c"}, {"pagina", 2}}),
              QStringLiteral("https://h.example/api/busca?q=a%20b%26c&pagina=2"));
}

// Adds nothing to ApiTest; it only groups these tests under a suite name of their own while they
// use the base fixture's set-up and its context.
class ApiRequestTest : public ApiTest {};

TEST_F(ApiRequestTest, EveryHandledStatusBecomesItsErrorClassWithItsText)
{
    // An empty statusCode means the exception must carry no code at all, which holds for most
    // refusals; of the cases below only 500 and 503 keep theirs.
    struct Case {
        int status;
        std::string body;
        std::string type;
        QString message;
        std::optional<int> statusCode;
    };
    // For 400, the texts of one field are joined with ", " and the fields with a line break: nome
    // gives "obrigatório, curto" and cpf follows on the next line. An empty errors object falls
    // back to "Bad Request", and a body that is not JSON is used as the message itself. For 409
    // the title comes first and each message follows on its own line. For 423 only the first
    // message counts, with a fixed text when there is none or errors has another shape. For 500
    // the body is ignored.
    const Case cases[] = {
        {400, R"({"errors":{"nome":["obrigatório","curto"],"cpf":["inválido"]}})", "ApiException",
         QStringLiteral("obrigatório, curto\ninválido"), std::nullopt},
        {400, R"({"errors":{}})", "ApiException", QStringLiteral("Bad Request"), std::nullopt},
        {400, R"({"errors":["primeiro","segundo"]})", "ApiException", QStringLiteral("primeiro\nsegundo"), std::nullopt},
        {400, R"({"Message":"Falhou no servidor"})", "ApiException", QStringLiteral("Falhou no servidor"), std::nullopt},
        {400, R"({"message":"minúsculo"})", "ApiException", QStringLiteral("minúsculo"), std::nullopt},
        {400, R"({"errors":"texto solto"})", "ApiException", QStringLiteral("texto solto"), std::nullopt},
        {400, "corpo em texto", "ApiException", QStringLiteral("corpo em texto"), std::nullopt},
        {401, "{}", "UnauthorizedException", QStringLiteral("Token inválido."), std::nullopt},
        {403, "{}", "ApiNoPermissionAccess", QStringLiteral("Acesso Negado."), std::nullopt},
        {404, "{}", "NotFoundException", QStringLiteral("Não encontrado"), std::nullopt},
        {409, R"({"title":"Conflito","errors":{"messages":["um","dois"]}})", "ConflictException",
         QStringLiteral("Conflito\num\ndois"), std::nullopt},
        {409, R"({"title":"Só o título"})", "ConflictException", QStringLiteral("Só o título"), std::nullopt},
        {415, "{}", "CSOSNInvalidoException", QStringLiteral("CSOSN inválido para produtos de produção própria."),
         std::nullopt},
        {423, R"({"errors":{"messages":["Venda em uso","outra"]}})", "LockedException", QStringLiteral("Venda em uso"),
         std::nullopt},
        {423, R"({"errors":{"messages":[]}})", "LockedException", QStringLiteral("Recurso indisponível no momento."),
         std::nullopt},
        {423, R"({"errors":["lista"]})", "LockedException", QStringLiteral("Recurso indisponível no momento."),
         std::nullopt},
        {426, "{}", "AplicativoDesatualizadoParaSincronizar",
         QStringLiteral("A versão do sistema está inferior à versão dos demais dispositivos desta empresa.\n"
                        "Atualize-o para continuar com a sincronização."),
         std::nullopt},
        {500, R"({"detalhe":"x"})", "ApiException", QStringLiteral("Erro interno no servidor."), 500},
        {502, "", "BadGatewayException", QStringLiteral("Não encontrado"), std::nullopt},
        {503, "", "ApiException", QStringLiteral("Service Unavailable"), 503},
    };
    FakeHttpServer server;
    const Api api = apiFor(server);
    for (const Case& c : cases) {
        // One answer is queued for one call, so queue and table stay in step; a client that
        // repeated a failed request would upset the cases after it.
        server.enqueue(ScriptedAnswer(c.status, c.body));
        const Caught caught = capture([&] { api.get(QStringLiteral("recurso")); });
        // The type is compared by name, so a more specific exception such as BadGatewayException
        // does not pass where plain ApiException is expected.
        EXPECT_EQ(caught.type, c.type) << c.status << " " << c.body;
        EXPECT_EQ(caught.message, c.message) << c.status << " " << c.body;
        EXPECT_EQ(caught.statusCode, c.statusCode) << c.status << " " << c.body;
    }
}

TEST_F(ApiRequestTest, AnswersAreUnwrappedFromDataAndEveryTwoHundredWithABodyIsASuccess)
{
    FakeHttpServer server;
    const Api api = apiFor(server);
    struct Case {
        int status;
        std::string body;
        Json expected;
    };
    // Unwrapping returns the value of "data" and drops its siblings, so "outro" is lost in the
    // first case. A null "data" does not count as a wrapper: the whole object comes back, null
    // member included.
    const Case cases[] = {
        {200, R"({"data":{"id":7},"outro":1})", Json{{"id", 7}}},
        {200, R"({"id":7})", Json{{"id", 7}}},
        {200, R"({"data":null,"id":7})", Json{{"data", nullptr}, {"id", 7}}},
        {201, R"({"data":{"criado":true}})", Json{{"criado", true}}},
        {202, R"({"aceito":true})", Json{{"aceito", true}}},
    };
    for (const Case& c : cases) {
        // Each call uses up one queued answer, so the same answer is queued again for the post
        // below.
        server.enqueue(ScriptedAnswer(c.status, c.body));
        EXPECT_EQ(api.get(QStringLiteral("x")), c.expected) << c.body;
        server.enqueue(ScriptedAnswer(c.status, c.body));
        EXPECT_EQ(api.post(QStringLiteral("x"), Json{{"a", 1}}), c.expected) << c.body;
    }

    // The list operations accept an array at the top level, with no "data" around it.
    server.enqueue(ScriptedAnswer(200, R"([{"a":1},{"a":2}])"));
    EXPECT_EQ(api.getAll(QStringLiteral("lista")).size(), 2u);
    server.enqueue(ScriptedAnswer(201, R"([1,2,3])"));
    EXPECT_EQ(api.postAll(QStringLiteral("lista"), Json::array({1, 2, 3})), Json::array({1, 2, 3}));
}

// With a 204, get, getAll, put and patch throw NoContentException, because their callers expect a
// value. post, deleteRequest and postAll treat it as success and return an empty value of their
// own kind: an object for the first two, an array for postAll.
TEST_F(ApiRequestTest, NoContentAnswersFollowEachOperationsRule)
{
    FakeHttpServer server;
    // A default answer rather than a queue, as every call in this test is to meet the same empty
    // 204.
    server.setDefault(ScriptedAnswer(204, "", "text/plain"));
    const Api api = apiFor(server);
    EXPECT_EQ(capture([&] { api.get(QStringLiteral("x")); }).type, "NoContentException");
    EXPECT_EQ(capture([&] { api.put(QStringLiteral("x"), Json{{"a", 1}}); }).type, "NoContentException");
    EXPECT_EQ(capture([&] { api.getAll(QStringLiteral("x")); }).type, "NoContentException");
    EXPECT_EQ(capture([&] { api.patch(QStringLiteral("x"), Json{{"a", 1}}); }).type, "NoContentException");
    EXPECT_EQ(capture([&] { api.get(QStringLiteral("x")); }).message, QStringLiteral("Resposta vazia."));
    EXPECT_EQ(api.post(QStringLiteral("x"), Json{{"a", 1}}), Json::object());
    EXPECT_EQ(api.deleteRequest(QStringLiteral("x")), Json::object());
    EXPECT_EQ(api.postAll(QStringLiteral("x"), Json::array()), Json::array());
}

TEST_F(ApiRequestTest, HeadersCarryDeviceInformationAndTheCredentials)
{
    FakeHttpServer server;
    server.setDefault(ScriptedAnswer(200, "{}"));
    Api api = apiFor(server);
    api.token = QStringLiteral("chave-do-servico");
    // tokenKey is the name of the header and token its value, so these two lines produce "Chave:
    // chave-do-servico". The bearer token travels separately in Authorization.
    api.tokenKey = QStringLiteral("Chave");
    api.bearerToken = QStringLiteral("portador");

    api.get(QStringLiteral("a"));
    auto r = server.lastRequest();
    EXPECT_EQ(r.header("operationalSystem"), "Linux");
    EXPECT_EQ(r.header("serialDispositivo"), "SERIAL-01");
    EXPECT_EQ(r.header("Chave"), "chave-do-servico");
    EXPECT_EQ(r.header("Authorization"), "Bearer portador");

    // Caller headers replace the device headers; the credentials are still added ...
    ApiOptions options;
    options.headers = HttpHeaders{{QStringLiteral("contaDigitalToken"), QStringLiteral("cdt")}};
    api.post(QStringLiteral("b"), Json{{"x", 1}}, options);
    r = server.lastRequest();
    // The device headers are replaced as a whole, not merged: one header from the caller is enough
    // to remove them. An empty string from header() cannot tell a missing header from an empty
    // one, which is why counts or raw text are used where that matters.
    EXPECT_EQ(r.header("operationalSystem"), "");
    EXPECT_EQ(r.header("contaDigitalToken"), "cdt");
    EXPECT_EQ(r.header("Chave"), "chave-do-servico");
    EXPECT_EQ(r.header("Authorization"), "Bearer portador");

    // ... unless the caller set them itself, and never without authentication.
    options.headers = HttpHeaders{{QStringLiteral("chave"), QStringLiteral("do-chamador")},
                                  {QStringLiteral("Authorization"), QStringLiteral("Basic abc")}};
    api.post(QStringLiteral("c"), Json{{"x", 1}}, options);
    r = server.lastRequest();
    // The caller wrote "chave" while tokenKey is "Chave": the names are matched without regard to
    // case, and the caller's value wins.
    EXPECT_EQ(r.header("Chave"), "do-chamador");
    EXPECT_EQ(r.header("Authorization"), "Basic abc");
    // Looking at the value alone would miss a second Authorization line, so the count shows that
    // the bearer token was not added beside the caller's Basic one.
    EXPECT_EQ(r.headers.count("Authorization"), 1u);

    // A line break in a value cannot add a header of its own.
    options.headers = HttpHeaders{{QStringLiteral("cnpj"), QStringLiteral("123\r\nX-Injetado: 1")}};
    api.post(QStringLiteral("c2"), Json{{"x", 1}}, options);
    r = server.lastRequest();
    // Only the CR and LF are removed; the text after them stays part of the value, so
    // "123\r\nX-Injetado: 1" arrives as one header reading "123X-Injetado: 1".
    EXPECT_EQ(r.header("cnpj"), "123X-Injetado: 1");
    EXPECT_EQ(r.headers.count("X-Injetado"), 0u);

    ApiOptions anonymous;
    // Switches off both credentials for this call only; the Api still holds its token and bearer
    // token.
    anonymous.withAuthentication = false;
    api.get(QStringLiteral("d"), anonymous);
    r = server.lastRequest();
    EXPECT_EQ(r.header("Chave"), "");
    EXPECT_EQ(r.header("Authorization"), "");

    // An empty bearer token is still a bearer token: "Bearer " with nothing after it.
    const std::string raw = rawRequest([](const QString& base) {
        Api silent;
        silent.baseUrl = base;
        // Assigning a null QString still counts as setting the token, which differs from leaving
        // bearerToken untouched.
        silent.bearerToken = QString();
        silent.timeout = 300;
        // What the call returns or throws is of no interest here, only the bytes it sends. The 300
        // ms time-out limits how long it may wait.
        capture([&] { silent.get(QStringLiteral("e")); });
    });
    // Checked in the raw text because the blank after "Bearer" is the point, and a header parser
    // may trim it.
    EXPECT_NE(raw.find("\r\nAuthorization: Bearer \r\n"), std::string::npos) << raw;
}

TEST_F(ApiRequestTest, PostCarriesQueryParametersInTheBodyNeverInTheUrl)
{
    FakeHttpServer server;
    server.setDefault(ScriptedAnswer(200, "{}"));
    // Neither a trailing slash in the base nor a version is given, so the path must come out as
    // /api/empresa/authenticate, with the slash added.
    const Api api = apiFor(server, "/api", 0);
    ApiOptions options;
    options.queryParameters = Json{{"appName", "Tarmelo"}};

    api.post(QStringLiteral("empresa/authenticate"), Json{{"nome", "Padaria"}}, options);
    auto r = server.lastRequest();
    EXPECT_EQ(r.path, "/api/empresa/authenticate");
    EXPECT_TRUE(r.query.empty());
    // The parameters are nested under a "queryParameters" key beside the caller's own fields, not
    // mixed in with them.
    EXPECT_EQ(bodyOf(r), (Json{{"nome", "Padaria"}, {"queryParameters", {{"appName", "Tarmelo"}}}}));
    EXPECT_EQ(r.header("Content-Type"), "application/json; charset=utf-8");

    // With a null body there is nothing to carry the parameters: they are dropped rather than
    // moved to the URL or sent in a body of their own.
    api.post(QStringLiteral("sem-corpo"), nullptr, options);
    r = server.lastRequest();
    EXPECT_TRUE(r.query.empty());
    EXPECT_TRUE(r.body.empty());

    // A get puts them into the URL.
    api.get(QStringLiteral("consulta"), options);
    r = server.lastRequest();
    // An ASSERT, because the next line dereferences the result of find, which is valid only if the
    // parameter is there.
    ASSERT_EQ(r.query.count("appName"), 1u);
    EXPECT_EQ(r.query.find("appName")->second, "Tarmelo");
}

TEST_F(ApiRequestTest, FormPostsSendMultipartFields)
{
    // A part is name, content, file name and content type. Leaving the last two empty makes a
    // plain field; giving them makes a file part, as the two raw checks below show.
    const QList<HttpFormPart> form{
        {QStringLiteral("key"), "pasta/relatorio.pdf", {}, {}},
        {QStringLiteral("file"), "%PDF-1.4 conteúdo", QStringLiteral("relatorio.pdf"), QStringLiteral("application/pdf")}};
    const std::string raw = rawRequest([&](const QString& base) {
        Api api;
        api.baseUrl = base;
        api.timeout = 300;
        capture([&] { api.postForm(QStringLiteral("upload"), form); });
    });
    // rfind with position 0 matches only at the very start, so this checks the request line and
    // not text somewhere later.
    EXPECT_EQ(raw.rfind("POST /upload HTTP/1.1\r\n", 0), 0u) << raw;
    EXPECT_NE(raw.find("Content-Type: multipart/form-data; boundary="), std::string::npos);
    // The blank line directly after the name proves that the plain field carries neither a file
    // name nor a Content-Type.
    EXPECT_NE(raw.find("name=\"key\"\r\n\r\npasta/relatorio.pdf\r\n"), std::string::npos) << raw;
    EXPECT_NE(raw.find("name=\"file\"; filename=\"relatorio.pdf\"\r\nContent-Type: application/pdf\r\n\r\n%PDF-1.4 conteúdo"),
              std::string::npos) << raw;

    // The answer of a real server is read as by a post.
    FakeHttpServer server;
    server.setDefault(ScriptedAnswer(201, R"({"data":{"url":"https://arquivos/relatorio.pdf"}})"));
    // The "data" wrapper is removed here too, so the caller receives just the object with the url.
    EXPECT_EQ(apiFor(server, "/", 0).postForm(QStringLiteral("upload"), form), Json({{"url", "https://arquivos/relatorio.pdf"}}));
    EXPECT_EQ(server.lastRequest().path, "/upload");
}

TEST_F(ApiRequestTest, TransportFailuresBecomeApiExceptionsWithTheirMessages)
{
    Api refused;
    refused.baseUrl = QStringLiteral("http://127.0.0.1:%1/api/").arg(closedPort());
    const Caught r = capture([&] { refused.get(QStringLiteral("x")); });
    EXPECT_EQ(r.type, "ApiException");
    EXPECT_EQ(r.message, QStringLiteral("Não foi possível se comunicar com o servidor."));
    // This 7 is not an HTTP status, since no answer ever arrived. It is the one code shared by the
    // failures reported as an unreachable server, whatever the socket error was.
    EXPECT_EQ(r.statusCode, 7);

    // A name that does not resolve counts as a server that cannot be reached.
    Api unknown;
    // The .invalid top-level domain is reserved and never resolves, so the look-up fails wherever
    // the test runs.
    unknown.baseUrl = QStringLiteral("http://nonexistent.invalid/api/");
    const Caught u = capture([&] { unknown.get(QStringLiteral("x")); });
    EXPECT_EQ(u.type, "ApiException");
    EXPECT_EQ(u.message, QStringLiteral("Não foi possível se comunicar com o servidor."));
    EXPECT_EQ(u.statusCode, 7);

    FakeHttpServer server;
    // The first path loses its connection before the answer is complete; the second answers only
    // after 1500 ms, far beyond the time-out set further down.
    server.answer("GET", "/api/v1/cai", ScriptedAnswer(200, R"({"nunca":"chega"})").dropped());
    server.answer("GET", "/api/v1/lento", ScriptedAnswer(200, "{}").after(std::chrono::milliseconds(1500)));
    Api api = apiFor(server);

    const Caught dropped = capture([&] { api.get(QStringLiteral("cai")); });
    EXPECT_EQ(dropped.type, "ApiException");
    // Only the presence of a text is required, because the wording for a dropped connection is not
    // fixed.
    EXPECT_FALSE(dropped.message.isEmpty());

    // Lowered only now, so that the dropped call above ran with the default time-out.
    api.timeout = 300;
    const auto started = std::chrono::steady_clock::now();
    const Caught late = capture([&] { api.get(QStringLiteral("lento")); });
    // Staying under 1400 ms proves that the client gave up by itself, as the server does not
    // answer before 1500 ms.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1400));
    EXPECT_EQ(late.type, "ApiException");
    EXPECT_EQ(late.message, QStringLiteral("Tempo limite de conexão excedido."));
    // Unlike an unreachable server, a time-out carries no code, so callers can tell the two apart
    // without reading the message.
    EXPECT_EQ(late.statusCode, std::nullopt);
}

TEST_F(ApiRequestTest, ABodyThatCannotBeWrittenIsRefusedBeforeSending)
{
    FakeHttpServer server;
    const Api api = apiFor(server);
    // The byte 0xff can never occur in UTF-8, so the JSON writer rejects this string. The message
    // quotes the offending value from its start, hence the "ab" in the check below.
    const Caught c = capture([&] { api.post(QStringLiteral("x"), Json{{"nome", std::string("ab\xff")}}); });
    EXPECT_EQ(c.type, "ApiException");
    EXPECT_TRUE(c.message.startsWith(QStringLiteral("Não foi possível formar a requisição.\nValor: ab"))) << c.message.toStdString();
    // Zero requests shows that the body is written out before anything is sent, so the server
    // never sees half a request.
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST(ApiThrowable, SocketErrorsWithoutAnAnswerMapByOperatingSystemCode)
{
    struct Case {
        int osError;
        QString message;
        std::optional<int> statusCode;
    };
    // Five codes are folded into 7. 101 and 10051 keep their own number and report that there is
    // no internet connection. A code outside both groups, such as 10060, gives the number followed
    // by the system's text for it. Zero means no system code, so the failure's own text is used
    // and the status code stays empty.
    const Case cases[] = {
        {7, QStringLiteral("Não foi possível se comunicar com o servidor."), 7},
        {8, QStringLiteral("Não foi possível se comunicar com o servidor."), 7},
        {61, QStringLiteral("Não foi possível se comunicar com o servidor."), 7},
        {111, QStringLiteral("Não foi possível se comunicar com o servidor."), 7},
        {1225, QStringLiteral("Não foi possível se comunicar com o servidor."), 7},
        {101, QStringLiteral("Conexão com a internet indisponível."), 101},
        {10051, QStringLiteral("Conexão com a internet indisponível."), 10051},
        {10060, QStringLiteral("10060: ") + QString::fromLocal8Bit(strerror(10060)), 10060},
        {0, QStringLiteral("falha do soquete"), std::nullopt},
    };
    for (const Case& c : cases) {
        const Caught caught = capture([&] {
            // throwable does not return an exception to be thrown; it throws by itself, which is
            // why the bare call is enough for capture.
            Api::throwable(HttpFailure(HttpFailure::Kind::connectionError, QStringLiteral("falha do soquete"), c.osError));
        });
        EXPECT_EQ(caught.type, "ApiException") << c.osError;
        EXPECT_EQ(caught.message, c.message) << c.osError;
        EXPECT_EQ(caught.statusCode, c.statusCode) << c.osError;
    }
    EXPECT_TRUE(ApiException::networkUnreachableErrorCodes.contains(101));
    EXPECT_TRUE(ApiException::networkUnreachableErrorCodes.contains(10051));
    // toJson parses the message as JSON. A plain text or an empty message yields a null value
    // instead of a second exception.
    EXPECT_EQ(ApiException(QStringLiteral(R"({"codigo":3})")).toJson(), Json({{"codigo", 3}}));
    EXPECT_TRUE(ApiException(QStringLiteral("texto")).toJson().is_null());
    EXPECT_TRUE(ApiException().toJson().is_null());
}

TEST_F(ApiRequestTest, HttpsTrustsTheInstallationCaAndRefusesAnyOther)
{
    // Default TlsOptions give a certificate from the test CA, which the fixture's settings list as
    // an extra trusted one until this test empties that setting.
    FakeHttpServer trusted(test_support::TlsOptions{});
    trusted.setDefault(ScriptedAnswer(200, R"({"data":{"ok":true}})"));
    EXPECT_EQ(apiFor(trusted).get(QStringLiteral("x")), Json({{"ok", true}}));

    test_support::TestCa otherCa("Outra CA");
    // The options hold a pointer to otherCa, so it is declared first and therefore outlives the
    // server.
    FakeHttpServer stranger(test_support::TlsOptions{&otherCa, nullptr});
    stranger.setDefault(ScriptedAnswer(200, "{}"));
    const Caught c = capture([&] { apiFor(stranger).get(QStringLiteral("x")); });
    EXPECT_EQ(c.type, "ApiException");
    // Only the word is checked, in either case, because the rest of the text comes from the TLS
    // layer.
    EXPECT_TRUE(c.message.contains(QStringLiteral("certificate"), Qt::CaseInsensitive)) << c.message.toStdString();
    // The refusal happens during the handshake, before any HTTP request, headers and credentials
    // included, is sent.
    EXPECT_EQ(stranger.requestCount(), 0u);

    // Without the extra CA the platform's store alone does not know the test CA.
    InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), QString());
    EXPECT_EQ(capture([&] { apiFor(trusted).get(QStringLiteral("x")); }).type, "ApiException");
    // The count still stands at the one successful call from the start. Reusing a connection
    // opened under the earlier trust setting would make this second call succeed and raise the
    // count to 2.
    EXPECT_EQ(trusted.requestCount(), 1u);
}

TEST_F(ApiRequestTest, FailuresAreLoggedWithoutCredentials)
{
    FakeHttpServer server;
    server.setDefault(ScriptedAnswer(500, R"({"erro":"falhou"})"));
    Api api = apiFor(server);
    api.token = QStringLiteral("valor-da-chave-secreta");
    api.tokenKey = QStringLiteral("key");
    api.bearerToken = QStringLiteral("portador-secreto");
    ApiOptions options;
    options.headers = HttpHeaders{{QStringLiteral("contaDigitalToken"), QStringLiteral("conta-secreta")},
                                  {QStringLiteral("Chave"), QStringLiteral("chave-secreta")},
                                  {QStringLiteral("token"), QStringLiteral("token-secreto")},
                                  {QStringLiteral("X-Rastreio"), QStringLiteral("visivel")}};
    // The body holds a secret as well, so the log has to leave out the request body and not just
    // the headers.
    capture([&] { api.post(QStringLiteral("pedidos"), Json{{"senha", "senha-secreta"}}, options); });
    ASSERT_EQ(server.requestCount(), 1u);

    const QString log = logText();
    // These checks come first and matter for the ones after: an empty log would pass every "does
    // not contain" below.
    EXPECT_TRUE(log.contains(QStringLiteral("/api/v1/pedidos")));
    EXPECT_TRUE(log.contains(QStringLiteral("Accept: application/json")));
    EXPECT_TRUE(log.contains(QStringLiteral("falhou")));
    // Headers are logged by an allow-list: a header nobody listed as harmless stays out too.
    for (const char* secret : {"valor-da-chave-secreta", "portador-secreto", "conta-secreta", "chave-secreta",
                               "token-secreto", "senha-secreta", "Authorization", "X-Rastreio"})
        EXPECT_FALSE(log.contains(QString::fromUtf8(secret))) << secret << " in " << log.toStdString();
}

TEST_F(ApiRequestTest, AnEmptyDeviceHeaderIsSentEmpty)
{
    // Replaces the whole device set with one ordinary, one null and one blank value; the last two
    // must look the same on the wire.
    context->device = {{QStringLiteral("operationalSystem"), QStringLiteral("Linux")},
                       {QStringLiteral("serialDispositivo"), QString()},
                       {QStringLiteral("appVersion"), QStringLiteral(" ")}};
    const std::string raw = rawRequest([](const QString& base) {
        Api silent;
        silent.baseUrl = base;
        silent.timeout = 300;
        capture([&] { silent.get(QStringLiteral("e")); });
    });
    EXPECT_NE(raw.find("\r\noperationalSystem: Linux\r\n"), std::string::npos) << raw;
    // The header must be present with nothing after the colon. header() would return the same
    // empty string if it had been left out, so only the raw text can show this.
    EXPECT_NE(raw.find("\r\nserialDispositivo:\r\n"), std::string::npos) << raw;
    EXPECT_NE(raw.find("\r\nappVersion:\r\n"), std::string::npos) << raw;
}

TEST_F(ApiRequestTest, ASuccessThatIsNotJsonIsTheClientsOwnError)
{
    FakeHttpServer server;
    // Stands for something between client and server answering 200 with a page of its own: the
    // status says success but the body cannot be read.
    server.setDefault(ScriptedAnswer(200, "<html><body>Proxy: acesso bloqueado</body></html>", "text/html"));
    const Api api = apiFor(server);
    const Json data{{"a", 1}};
    // Every operation is listed because each must reject the page by itself, including post and
    // deleteRequest, which accept an empty answer as success.
    const std::function<void()> calls[] = {
        [&] { api.get(QStringLiteral("x")); },
        [&] { api.getAll(QStringLiteral("x")); },
        [&] { api.post(QStringLiteral("x"), data); },
        [&] { api.postAll(QStringLiteral("x"), data); },
        [&] { api.put(QStringLiteral("x"), data); },
        [&] { api.patch(QStringLiteral("x"), data); },
        [&] { api.deleteRequest(QStringLiteral("x")); },
    };
    for (const auto& call : calls) {
        const Caught c = capture(call);
        EXPECT_EQ(c.type, "ApiException");
        EXPECT_TRUE(c.message.startsWith(QStringLiteral("Resposta inválida do servidor"))) << c.message.toStdString();
    }
}

// 200 KB of brackets, far under the size limit: refused as an invalid answer on every path that
// reads a body, without a stack deep enough to hold it.
TEST_F(ApiRequestTest, AnAnswerNestedTooDeepIsAnInvalidAnswer)
{
    // 100,000 opening and as many closing brackets. A parser that recursed once per level would
    // need a stack frame for each of them.
    const std::string deep = "{\"data\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    FakeHttpServer server;
    server.setDefault(ScriptedAnswer(200, deep));
    const Api api = apiFor(server);
    const Json data{{"a", 1}};
    const std::function<void()> calls[] = {
        [&] { api.get(QStringLiteral("x")); },
        [&] { api.post(QStringLiteral("x"), data); },
        [&] { api.patch(QStringLiteral("x"), data); },
    };
    for (const auto& call : calls) {
        const Caught c = capture(call);
        EXPECT_EQ(c.type, "ApiException");
        EXPECT_TRUE(c.message.startsWith(QStringLiteral("Resposta inválida do servidor"))) << c.message.toStdString();
    }
    // An error answer nested the same way still gives its status's error.
    server.setDefault(ScriptedAnswer(400, "{\"errors\":" + std::string(100000, '[') + std::string(100000, ']') + "}"));
    EXPECT_EQ(capture([&] { api.get(QStringLiteral("x")); }).type, "ApiException");

    // At the limit the answer is read and unwrapped.
    const int levels = 511;
    server.setDefault(ScriptedAnswer(200, "{\"data\":" + std::string(levels, '[') + std::string(levels, ']') + "}"));
    const Json got = api.get(QStringLiteral("x"));
    int depth = 0;
    // Walks down the first elements in a loop and stops after counting the innermost, empty array,
    // so the test needs no recursion either.
    for (const Json* j = &got; j && j->is_array(); j = j->empty() ? nullptr : &j->front()) ++depth;
    EXPECT_EQ(depth, levels);
}

TEST_F(ApiRequestTest, AnAnswerOverTheSizeLimitIsRefusedWhetherAnnouncedOrNot)
{
    FakeHttpServer server;
    // One byte over the default limit, which the message expected below gives as 50 MB.
    server.answer("GET", "/api/v1/anunciada", ScriptedAnswer(200, std::string(HttpRequest::kDefaultMaxBodyBytes + 1, 'x')));
    server.answer("GET", "/api/v1/em-partes", ScriptedAnswer(200, std::string(300'000, 'x')).chunked());
    server.answer("GET", "/api/v1/cabe", ScriptedAnswer(200, R"({"ok":true})").chunked());
    const Api api = apiFor(server);
    const Caught c = capture([&] { api.get(QStringLiteral("anunciada")); });
    EXPECT_EQ(c.type, "ApiException");
    EXPECT_EQ(c.message, QStringLiteral("A resposta do servidor excede o tamanho máximo de 50 MB."));
    EXPECT_EQ(api.get(QStringLiteral("cabe")), Json({{"ok", true}}));

    // Without an announced length the answer is cut as it passes the limit, which a caller may
    // raise (an installer) or lower.
    for (const qint64 limit : {1000LL, 200'000LL}) {
        // The limit belongs to a single HttpRequest, so this part calls HttpClient directly.
        HttpRequest request;
        request.url = q(server.baseUrl() + "/api/v1/em-partes");
        request.maxBodyBytes = limit;
        try {
            HttpClient::send(request);
            ADD_FAILURE() << "accepted over " << limit;
        } catch (const HttpFailure& f) {
            // The limit is shown in KB of 1024 bytes, rounded up: 1000 bytes give 1 KB, and
            // 200,000 / 1024 = 195.3 gives 196 KB.
            EXPECT_EQ(f.message(), QStringLiteral("A resposta do servidor excede o tamanho máximo de %1 KB.")
                                       .arg(limit == 1000 ? 1 : 196));
        }
    }
    HttpRequest enough;
    enough.url = q(server.baseUrl() + "/api/v1/em-partes");
    enough.maxBodyBytes = 300'000;
    // The limit is inclusive: a body of exactly 300,000 bytes passes under a limit of 300,000.
    EXPECT_EQ(HttpClient::send(enough).body.size(), 300'000);
}

TEST_F(ApiRequestTest, APeerThatTricklesCannotHoldACallPastItsDeadline)
{
    FakeHttpServer server;
    // A byte every 100 ms keeps the silence limit from ever firing: 20 s for the whole answer.
    server.setDefault(ScriptedAnswer(200, R"({"a":")" + std::string(190, 'x') + R"("})").trickled(std::chrono::milliseconds(100)));
    Api api = apiFor(server);
    // This time-out measures silence, so a byte every 100 ms keeps restarting it. A separate
    // deadline for the whole call has to end the transfer.
    api.timeout = 1000;
    const auto started = std::chrono::steady_clock::now();
    const Caught c = capture([&] { api.get(QStringLiteral("x")); });
    const auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(c.type, "ApiException");
    EXPECT_EQ(c.message, QStringLiteral("Tempo limite de conexão excedido."));
    // The lower bound shows that the overall deadline is longer than the 1000 ms time-out, so a
    // slow but steady answer gets extra time. The upper bound lies far below the roughly 20 s the
    // full answer would take.
    EXPECT_GE(elapsed, std::chrono::milliseconds(1500));
    EXPECT_LT(elapsed, std::chrono::milliseconds(3500));
}

// One thread's requests share one transfer handle: nothing of one request (method, body, headers,
// time-outs, trust, kept connection) may reach the next, whatever order they come in.
TEST_F(ApiRequestTest, OneThreadsRequestsCarryNothingOfTheRequestBefore)
{
    FakeHttpServer trusted(test_support::TlsOptions{});
    trusted.setDefault(ScriptedAnswer(200, R"({"ok":true})"));
    // 600 ms is longer than the 200 ms deadline of one step but harmless to the next, which asks
    // for the same path without a deadline. A deadline left over from the step before would make
    // that one fail.
    trusted.answer("GET", "/lento", ScriptedAnswer(200, R"({"ok":"lento"})").after(std::chrono::milliseconds(600)));
    test_support::TestCa otherCa("Outra CA");
    FakeHttpServer stranger(test_support::TlsOptions{&otherCa, nullptr});
    stranger.setDefault(ScriptedAnswer(200, "{}"));
    FakeHttpServer plain;
    plain.setDefault(ScriptedAnswer(200, "{}"));

    // One request and what must come of it. An empty mensagem leaves the text unchecked, and a
    // deadlineMs of 0 sets no deadline.
    struct Passo {
        const char* nome;
        FakeHttpServer* servidor;
        QByteArray metodo;
        std::string caminho;
        HttpHeaders headers;
        std::optional<QByteArray> corpo;
        bool reuse = true;
        int deadlineMs = 0;
        std::optional<HttpFailure::Kind> falha;  // none: a 2xx answer
        QString mensagem;                        // of the failure, when it has a fixed one
    };
    const HttpHeaders comCabecalhos{{QStringLiteral("X-Um"), QStringLiteral("1")}, {QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
    // The order is the test: each step follows one whose settings would harm it if they leaked,
    // such as a get after a post with body and headers, or a trusted server after a refused
    // certificate.
    const std::vector<Passo> passos = {
        {"post with a body", &trusted, "POST", "/a", comCabecalhos, QByteArray(R"({"a":1})")},
        {"get after it", &trusted, "GET", "/b", {}, std::nullopt},
        {"bodiless delete", &trusted, "DELETE", "/c", {}, std::nullopt},
        {"past its deadline", &trusted, "GET", "/lento", {}, std::nullopt, true, 200, HttpFailure::Kind::timeout,
         QStringLiteral("Tempo limite de conexão excedido.")},
        {"no deadline after one", &trusted, "GET", "/lento", {}, std::nullopt},
        {"a stranger's certificate", &stranger, "GET", "/x", {}, std::nullopt, true, 0, HttpFailure::Kind::connectionError, {}},
        {"trusted again", &trusted, "PUT", "/d", {}, QByteArray("[]")},
        {"plain, kept", &plain, "GET", "/e", {}, std::nullopt},
        {"plain, kept again", &plain, "GET", "/e", {}, std::nullopt},
        {"plain, not kept", &plain, "GET", "/f", {}, std::nullopt, false},
        {"plain, not kept again", &plain, "GET", "/f", {}, std::nullopt, false},
    };
    for (const Passo& p : passos) {
        SCOPED_TRACE(p.nome);
        // Counted per server, because the steps move between three of them.
        const size_t antes = p.servidor->requestCount();
        HttpRequest r;
        r.method = p.metodo;
        r.url = q(p.servidor->baseUrl() + p.caminho);
        r.headers = p.headers;
        r.body = p.corpo;
        r.reuseConnection = p.reuse;
        r.deadlineMs = p.deadlineMs;
        std::optional<HttpFailure> falha;
        try {
            EXPECT_EQ(HttpClient::send(r).status, 200);
        } catch (const HttpFailure& f) {
            falha = f;
        }
        // Ends the test at the first wrong outcome, since the later steps depend on the state this
        // one leaves behind.
        ASSERT_EQ(falha.has_value(), p.falha.has_value()) << (falha ? falha->message().toStdString() : std::string());
        if (falha) {
            EXPECT_EQ(falha->kind(), *p.falha);
            if (!p.mensagem.isEmpty()) EXPECT_EQ(falha->message(), p.mensagem);
            // A failed step has no request worth comparing: the stranger's server received none,
            // and the timed-out one was given up before its answer.
            continue;
        }
        ASSERT_EQ(p.servidor->requestCount(), antes + 1);
        const test_support::RecordedRequest got = p.servidor->lastRequest();
        EXPECT_EQ(got.method, p.metodo.toStdString());
        EXPECT_EQ(got.body, p.corpo ? p.corpo->toStdString() : std::string());
        EXPECT_EQ(got.header("X-Um"), p.headers.isEmpty() ? "" : "1");
        // Only the earlier step's application/json must be gone. Any other value is accepted, so a
        // default type for the PUT body does not fail the test.
        if (p.headers.isEmpty()) EXPECT_NE(got.header("Content-Type"), "application/json");
        // Applies to the bodiless DELETE too, which has to announce a length of 0 rather than
        // leave the header out.
        if (p.metodo != "GET") EXPECT_EQ(got.header("Content-Length"), std::to_string(got.body.size()));
    }
    // A kept connection is used again; one not kept is never.
    const auto reqs = plain.requests();
    ASSERT_EQ(reqs.size(), 4u);
    // The client's port identifies the connection: equal ports mean that the second request
    // travelled on the first one's.
    EXPECT_EQ(reqs[0].remotePort, reqs[1].remotePort);
    EXPECT_NE(reqs[2].remotePort, reqs[3].remotePort);
    // A request that asks not to keep its connection does not borrow the idle one left by the
    // requests before it either.
    EXPECT_NE(reqs[1].remotePort, reqs[2].remotePort);

    // A request sent while another's transfer runs (from its callback) has a handle of its own.
    HttpRequest fora;
    fora.url = q(trusted.baseUrl() + "/fora");
    fora.reuseConnection = true;
    int dentro = 0;
    // The callback can run several times during one transfer, so the counter lets only its first
    // run send the inner request.
    fora.onReceive = [&](qint64, qint64) {
        HttpRequest d;
        d.url = q(plain.baseUrl() + "/dentro");
        if (dentro++ == 0) EXPECT_EQ(HttpClient::send(d).status, 200);
    };
    // The outer body arriving whole shows that the inner request did not disturb the transfer it
    // was sent from.
    EXPECT_EQ(HttpClient::send(fora).body, QByteArray(R"({"ok":true})"));
    EXPECT_EQ(plain.lastRequest().path, "/dentro");
}

// A refusal the caller expects comes back with its status and stays out of the error log; the
// same answer unexpected is a failure, logged.
TEST_F(ApiRequestTest, AnExpectedRefusalIsAnsweredAndCountedNotLogged)
{
    FakeHttpServer server;
    server.answer("POST", "/conflito", ScriptedAnswer(409, R"({"error":{"code":"Conflict"}})"));
    HttpRequest r;
    r.method = "POST";
    r.url = q(server.baseUrl() + "/conflito");
    r.body = QByteArray("{}");
    // The list names the statuses to be returned like a success; 404 is there only to show that
    // more than one may be given.
    r.expectedStatuses = {404, 409};
    // The counter is shared by all requests of the process, so the test compares it with its value
    // at the start instead of with a fixed number.
    const quint64 contadas = HttpClient::expectedRefusalCount();
    const HttpResponse resposta = HttpClient::send(r);
    EXPECT_EQ(resposta.status, 409);
    EXPECT_EQ(resposta.body, QByteArray(R"({"error":{"code":"Conflict"}})"));
    EXPECT_EQ(HttpClient::expectedRefusalCount(), contadas + 1);
    // Has to be checked before the second send, which does write to the log.
    EXPECT_TRUE(logText().isEmpty()) << logText().toStdString();

    // The same request with 409 taken off the list, so the list alone decides between a returned
    // response and a failure.
    r.expectedStatuses = {404};
    bool falhou = false;
    try {
        HttpClient::send(r);
    } catch (const HttpFailure& f) {
        falhou = true;
        EXPECT_EQ(f.kind(), HttpFailure::Kind::badResponse);
        // The failure still carries the server's answer, so a caller can read the status and body.
        // The ASSERT guards the dereference below.
        ASSERT_TRUE(f.response());
        EXPECT_EQ(f.response()->status, 409);
    }
    EXPECT_TRUE(falhou);
    // Unchanged since the first send: a refusal that was not expected is logged but not counted.
    EXPECT_EQ(HttpClient::expectedRefusalCount(), contadas + 1);
    EXPECT_TRUE(logText().contains(QStringLiteral("Falha na requisição POST"))) << logText().toStdString();
}
