/*
 * Sends the iFood requests: builds the URL and headers, adds the bearer token, renews it on a 401
 * and turns failures into exceptions with Portuguese text. Sign-in goes ApiIFoodUserCode::get(),
 * then ApiIFoodToken::get() with the verifier it returned, and later ApiIFoodToken::refresh().
 * These take the client pair from ApiIFoodCredenciais, which has to be told the company first
 * through definirPelaEmpresa(). Ordinary calls enter by an execute() overload and all end in
 * send(). The time-out, the log writer and the credential state are shared by the whole process;
 * the pinned base URL and certificate belong to one ApiIFood object.
 */
#include "modules/integracoes/delivery/submodules/ifood/api/api_ifood.h"

#include <atomic>
#include <mutex>

#include <QUrl>
#include <nlohmann/json.hpp>

#include "modules/integracoes/delivery/submodules/ifood/services/configuracao_ifood_service.h"
#include "shared/api/api_log.h"
#include "shared/api/service_urls.h"
#include "shared/classes/background.h"
#include "shared/services/logger.h"
#include "shared/utils/instalacao_settings.h"

using json = nlohmann::json;

namespace {

// Milliseconds, 45 s unless changed. send() reads it for each request, so a change reaches every
// instance from its next call on.
std::atomic<int> timeoutAtual{45000};

// Guards logWriter(). Both are function-local statics, built on first use, so they do not depend
// on the initialisation order of other globals.
std::mutex& logWriterMutex()
{
    static std::mutex m;
    return m;
}
std::function<void(std::function<void()>)>& logWriter()
{
    static std::function<void(std::function<void()>)> w;
    return w;
}

const QString kTokenPath = QStringLiteral("/authentication/v1.0/oauth/token");
const QString kUserCodePath = QStringLiteral("/authentication/v1.0/oauth/userCode");

// Parses with exceptions turned off: a malformed or empty body gives none instead of throwing.
std::optional<json> jsonDe(const QByteArray& body)
{
    json j = json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

// Reads a field as text whatever its type: {"code":409} gives "409", and a nested object gives its
// JSON. A missing or null field, or an `o` that is no object, gives an empty string.
QString textoJson(const json& o, const char* chave)
{
    if (!o.is_object()) return {};
    const auto it = o.find(chave);
    if (it == o.end() || it->is_null()) return {};
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

// The "error" object of an answer body, when it has one.
std::optional<json> erroDe(const std::optional<HttpResponse>& r)
{
    if (!r) return std::nullopt;
    const std::optional<json> j = jsonDe(r->body);
    if (!j || !j->is_object()) return std::nullopt;
    const auto it = j->find("error");
    // An "error" that is plain text, as in {"error":"x"}, counts as none, because the callers look
    // for a code and a message inside it.
    if (it == j->end() || !it->is_object()) return std::nullopt;
    return *it;
}

QString codigoEMensagem(const json& erro) { return textoJson(erro, "code") + QStringLiteral(" - ") + textoJson(erro, "message"); }

// The client's failure in Portuguese: the library's own text never reaches the user.
QString textoDaFalha(const HttpFailure& f)
{
    switch (f.kind()) {
    case HttpFailure::Kind::badResponse:
        return f.response() ? QStringLiteral("O iFood recusou a requisição (status %1).").arg(f.response()->status)
                            : QStringLiteral("O iFood recusou a requisição.");
    case HttpFailure::Kind::timeout:
        return QStringLiteral("Tempo limite de resposta foi excedido.");
    case HttpFailure::Kind::connectionError:
        return QStringLiteral("Não foi possível conectar ao iFood. Verifique a conexão com a internet.");
    case HttpFailure::Kind::tooLarge:
        return f.message();
    case HttpFailure::Kind::other:
        break;
    }
    return QStringLiteral("Falha na comunicação com o iFood.");
}

// Names and values are percent-encoded so that a separator inside a value cannot split the form:
// the value "a&b=c" goes out as "a%26b%3Dc".
QByteArray formulario(const IFoodPares& campos)
{
    QByteArray out;
    for (const auto& [nome, valor] : campos) {
        if (!out.isEmpty()) out += '&';
        out += QUrl::toPercentEncoding(nome) + '=' + QUrl::toPercentEncoding(valor);
    }
    return out;
}

// The OAuth calls: a form post with no time-out of its own and no failure log.
HttpRequest pedidoOAuth(const QString& path, const IFoodPares& campos)
{
    HttpRequest r;
    r.method = "POST";
    r.url = ApiIFood::baseUrl() + path;
    r.headers = {{QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded")},
                 {QStringLiteral("Accept"), QStringLiteral("application/json")}};
    r.body = formulario(campos);
    r.reuseConnection = true;
    return r;
}

// A 200 with both tokens; anything else is "not signed in".
std::optional<ApiIFoodToken> tokenDe(const HttpResponse& r)
{
    if (r.status != 200 || r.body.isEmpty()) return std::nullopt;
    const std::optional<json> j = jsonDe(r.body);
    if (!j || !j->is_object()) return std::nullopt;
    const auto a = j->find("accessToken");
    const auto rt = j->find("refreshToken");
    if (a == j->end() || rt == j->end() || !a->is_string() || !rt->is_string()) return std::nullopt;
    ApiIFoodToken t{QString::fromStdString(a->get<std::string>()), QString::fromStdString(rt->get<std::string>())};
    // Blank tokens count as absent, so they never overwrite the stored ones. The trim is for the
    // test alone; the token is returned as received.
    if (t.accessToken.trimmed().isEmpty() || t.refreshToken.trimmed().isEmpty()) return std::nullopt;
    return t;
}

// Logs a failed call as status, curl line and body. With no response (a time-out, no connection)
// there is nothing to log, and statusRegistrado() filters the rest.
void registrarFalha(const HttpRequest& request, const std::optional<HttpResponse>& r)
{
    if (!r || !ApiIFood::statusRegistrado(r->status)) return;
    QString texto = QStringLiteral("Status Code: %1\n").arg(r->status);
    texto += QStringLiteral("cURL: ") + ApiIFood::curlText(request) + QLatin1Char('\n');
    texto += QStringLiteral("Data: ") + (r->body.isEmpty() ? QStringLiteral("Sem dados") : QString::fromUtf8(r->body));
    // Captures the text by value because it may run on another thread after this function has
    // returned.
    auto escrever = [texto] {
        Logger::loadLogsPath();
        Logger::loadLogsFolder();
        Logger::saveIfoodLogFile(texto);
    };
    std::function<void(std::function<void()>)> writer;
    {
        // The writer is copied under the lock and called outside it, so a slow writer holds up
        // nobody and one that calls setLogWriter() does not deadlock.
        std::lock_guard lock(logWriterMutex());
        writer = logWriter();
    }
    // Off the caller's path; its own failure is never the call's.
    try {
        if (writer) writer(escrever);
        else (void)Background::start(escrever);
    } catch (...) {
    }
}

// Decides which headers curlText() leaves out. The name is trimmed and lower-cased, then compared
// whole with the list and after that by fragment: "X-Client-Secret" is not in the list but is
// caught by "secret".
bool cabecalhoSecreto(const QString& nome)
{
    const QString n = nome.trimmed().toLower();
    static const QStringList exatos = {QStringLiteral("authorization"), QStringLiteral("cookie"), QStringLiteral("chave"),
                                       QStringLiteral("key"), QStringLiteral("token"), QStringLiteral("contadigitaltoken"),
                                       QStringLiteral("proxy-authorization"), QStringLiteral("set-cookie")};
    if (exatos.contains(n)) return true;
    // A credential under a name nobody foresaw ("x-api-key", "client-secret") stays out too.
    for (const char* parte : {"token", "secret", "senha", "password", "apikey", "api-key", "auth"})
        if (n.contains(QLatin1String(parte))) return true;
    return false;
}

}  // namespace

QByteArray verboIFood(ApiIFoodMethod method)
{
    switch (method) {
    case ApiIFoodMethod::Get:
        return "GET";
    case ApiIFoodMethod::Post:
        return "POST";
    case ApiIFoodMethod::Put:
        return "PUT";
    case ApiIFoodMethod::Patch:
        return "PATCH";
    case ApiIFoodMethod::Delete:
        return "DELETE";
    }
    // Reached only by a value outside the enumerators.
    return "GET";
}

namespace ApiIFoodCredenciais {
namespace {
std::mutex& mutex()
{
    static std::mutex m;
    return m;
}
// Three states: empty while no company is set, true for the production pair, false for the
// homologation pair. Access it with mutex() held.
std::optional<bool>& estado()
{
    static std::optional<bool> e;
    return e;
}
// Strips punctuation so that documents compare equal however they were typed: "12.345/0001"
// becomes "123450001".
QString digitos(const QString& t)
{
    QString d;
    for (const QChar c : t)
        if (c.isDigit()) d += c;
    return d;
}
}  // namespace

// Chooses the credential pair for the company. Homologation needs a configured document whose
// digits equal the company's; an empty setting, a different document or a company without one all
// give production. The setting is read before the lock is taken, which keeps the lock short.
void definirPelaEmpresa(const std::optional<QString>& cpfCnpj)
{
    const QString homologacao = digitos(InstalacaoSettings::value(QStringLiteral("ifoodCnpjHomologacao"), [] { return QString(); }));
    const QString empresa = digitos(cpfCnpj.value_or(QString()));
    std::lock_guard lock(mutex());
    estado() = homologacao.isEmpty() || empresa != homologacao;
}

// Back to "no company": parEmUso() then gives none, ApiIFoodToken::get() refuses to run, and the
// other two OAuth calls send empty credentials.
void limpar()
{
    std::lock_guard lock(mutex());
    estado().reset();
}

std::optional<bool> producao()
{
    std::lock_guard lock(mutex());
    return estado();
}

// The state picks the suffix of the setting names: true reads "ifoodClientIdProducao", false reads
// "ifoodClientIdHomologacao", and likewise for the secret. None means that no company is set; a
// pair may still hold empty texts if the settings are empty.
std::optional<Par> parEmUso()
{
    const std::optional<bool> p = producao();
    if (!p) return std::nullopt;
    const QString sufixo = *p ? QStringLiteral("Producao") : QStringLiteral("Homologacao");
    const auto vazio = [] { return QString(); };
    return Par{InstalacaoSettings::value(QStringLiteral("ifoodClientId") + sufixo, vazio),
               InstalacaoSettings::value(QStringLiteral("ifoodClientSecret") + sufixo, vazio)};
}
}  // namespace ApiIFoodCredenciais

// Trades a refresh token for a new pair without storing it; ApiIFood::refreshToken() does that. A
// failed request or an unusable answer leaves as AtualizacaoTokenException, unlike the
// ApiIFoodException of get(), so a caller can tell a lost session from a refused sign-in.
ApiIFoodToken ApiIFoodToken::refresh(const QString& refreshToken)
{
    const std::optional<ApiIFoodCredenciais::Par> par = ApiIFoodCredenciais::parEmUso();
    // Without a pair the fields go empty, as the marketplace then refuses them.
    const HttpRequest pedido = pedidoOAuth(kTokenPath, {{QStringLiteral("clientId"), par ? par->clientId : QString()},
                                                        {QStringLiteral("clientSecret"), par ? par->clientSecret : QString()},
                                                        {QStringLiteral("grantType"), QStringLiteral("refresh_token")},
                                                        {QStringLiteral("refreshToken"), refreshToken}});
    HttpResponse resposta;
    try {
        resposta = HttpClient::send(pedido);
    } catch (const HttpFailure& f) {
        // The marketplace's own code and message win over the fixed text when the body carries
        // them.
        if (const std::optional<json> erro = erroDe(f.response())) throw AtualizacaoTokenException(codigoEMensagem(*erro), f.response());
        throw AtualizacaoTokenException(QStringLiteral("Não foi possível autenticar novamente o aplicativo."), f.response());
    } catch (const std::exception&) {
        throw AtualizacaoTokenException(QStringLiteral("Não foi possível realizar a autenticação."));
    }
    if (const std::optional<ApiIFoodToken> t = tokenDe(resposta)) return *t;
    throw AtualizacaoTokenException(QStringLiteral("Não foi possível realizar a autenticação."), resposta);
}

// First sign-in: the code the user typed, plus the verifier that came with the user code. Unlike
// refresh(), it stops before sending when there is no credential pair.
ApiIFoodToken ApiIFoodToken::get(const QString& authorizationCodeVerifier, const QString& authorizationCode)
{
    const std::optional<ApiIFoodCredenciais::Par> par = ApiIFoodCredenciais::parEmUso();
    if (!par) throw ApiIFoodException(QStringLiteral("Não foi possível realizar a autenticação."));
    const HttpRequest pedido = pedidoOAuth(kTokenPath, {{QStringLiteral("clientId"), par->clientId},
                                                        {QStringLiteral("clientSecret"), par->clientSecret},
                                                        {QStringLiteral("grantType"), QStringLiteral("authorization_code")},
                                                        {QStringLiteral("authorizationCode"), authorizationCode},
                                                        {QStringLiteral("authorizationCodeVerifier"), authorizationCodeVerifier}});
    HttpResponse resposta;
    try {
        resposta = HttpClient::send(pedido);
    } catch (const HttpFailure& f) {
        // Tested before the error body, so a 401 is shown as a wrong authorization code and not as
        // the raw code and message.
        if (f.response() && f.response()->status == 401)
            throw ApiIFoodException(QStringLiteral("Código de autorização inválido."), f.response());
        if (const std::optional<json> erro = erroDe(f.response())) throw ApiIFoodException(codigoEMensagem(*erro), f.response());
        throw ApiIFoodException(textoDaFalha(f), f.response());
    } catch (const std::exception&) {
        throw ApiIFoodException(QStringLiteral("Não foi possível realizar a autenticação."));
    }
    if (const std::optional<ApiIFoodToken> t = tokenDe(resposta)) return *t;
    throw ApiIFoodException(QStringLiteral("Não foi possível realizar a autenticação."), resposta);
}

// Starts the sign-in. It needs only the client id, and the verifier it returns has to be kept for
// ApiIFoodToken::get().
ApiIFoodUserCode ApiIFoodUserCode::get()
{
    const std::optional<ApiIFoodCredenciais::Par> par = ApiIFoodCredenciais::parEmUso();
    const HttpRequest pedido = pedidoOAuth(kUserCodePath, {{QStringLiteral("clientId"), par ? par->clientId : QString()}});
    HttpResponse resposta;
    try {
        resposta = HttpClient::send(pedido);
    } catch (const HttpFailure& f) {
        if (const std::optional<json> erro = erroDe(f.response())) throw ApiIFoodException(codigoEMensagem(*erro), f.response());
        throw ApiIFoodException(textoDaFalha(f), f.response());
    } catch (const std::exception&) {
        throw ApiIFoodException(QStringLiteral("Não foi possível realizar a autenticação."));
    }
    const std::optional<json> j = resposta.status == 200 ? jsonDe(resposta.body) : std::nullopt;
    if (j && j->is_object()) {
        ApiIFoodUserCode c{textoJson(*j, "userCode"), textoJson(*j, "authorizationCodeVerifier"), textoJson(*j, "verificationUrlComplete")};
        // The user code and the verifier are required, as sign-in cannot go on without them; the
        // verification address may come back empty.
        if (!c.userCode.isEmpty() && !c.authorizationCodeVerifier.isEmpty()) return c;
    }
    throw ApiIFoodException(QStringLiteral("Não foi possível realizar a autenticação."), resposta);
}

ApiIFood::ApiIFood(std::shared_ptr<IConfiguracaoIFoodService> configuracao) : configuracao_(std::move(configuracao)) {}

void ApiIFood::setTimeoutMs(int ms) { timeoutAtual = ms; }
int ApiIFood::timeoutMs() { return timeoutAtual; }

// Trailing slashes are cut because the paths appended to it begin with one: "host/api//" becomes
// "host/api".
QString ApiIFood::baseUrl()
{
    QString base = ServiceUrls::value("IFOOD_API_URL");
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return base;
}

// Which failures reach the iFood log. 401 is not among them, so an expired token that send()
// renews leaves no entry there.
bool ApiIFood::statusRegistrado(int status)
{
    return status == 403 || status == 404 || status == 422 || status == 500 || status == 503 || status == 504;
}

// Replaces how log jobs are run, for all instances. The writer receives the job and has to call
// it; an empty function goes back to Background::start().
void ApiIFood::setLogWriter(std::function<void(std::function<void()>)> writer)
{
    std::lock_guard lock(logWriterMutex());
    logWriter() = std::move(writer);
}

// Rebuilds the request as a curl command for the log. GET gets no -X, secret headers are dropped,
// and double quotes in the body are escaped to fit the quoted argument: {"a":1} becomes -d
// "{\"a\":1}".
QString ApiIFood::curlText(const HttpRequest& request)
{
    QStringList partes{QStringLiteral("curl -i")};
    const QString metodo = QString::fromLatin1(request.method);
    if (metodo.toUpper() != QStringLiteral("GET")) partes << QStringLiteral("-X ") + metodo;
    for (const auto& [nome, valor] : request.headers)
        if (!cabecalhoSecreto(nome)) partes << QStringLiteral("-H \"%1: %2\"").arg(nome, valor);
    if (request.body) {
        QString corpo = QString::fromUtf8(*request.body);
        corpo.replace(QLatin1Char('"'), QStringLiteral("\\\""));
        partes << QStringLiteral("-d \"%1\"").arg(corpo);
    }
    partes << QStringLiteral("\"%1\"").arg(request.url);
    return partes.join(QStringLiteral(" \\\n\t"));
}

// Puts each value in place of the first occurrence of its placeholder: "/x/{id}/y" with {id} = "a
// b" gives "/x/a%20b/y". A placeholder that the path lacks is skipped, though its value is checked
// all the same.
QString ApiIFood::preencherVariaveis(QString path, const IFoodPares& variaveis)
{
    for (const auto& [variavel, valor] : variaveis) {
        bool controle = false;
        for (const QChar c : valor)
            if (c.unicode() < 0x20 || c.unicode() == 0x7f) controle = true;
        // Refuses values that could change which resource the path names, such as "1/2" or "..".
        // Encoding alone would not do, since percent-encoding leaves dots as they are.
        if (controle || valor.contains(QLatin1Char('/')) || valor.contains(QLatin1Char('?')) || valor.contains(QLatin1Char('#')) ||
            valor.contains(QLatin1Char('\\')) || valor.contains(QStringLiteral("..")))
            throw ApiIFoodException(QStringLiteral("Identificador inválido para o iFood: \"%1\".").arg(valor.left(60)));
        const qsizetype i = path.indexOf(variavel);
        if (i < 0) continue;
        path.replace(i, variavel.size(), QString::fromLatin1(QUrl::toPercentEncoding(valor)));
    }
    return path;
}

// Pins the base URL for the calls that follow, until soltarLeituras(). True means this call did
// the pinning; false means a pin was already there and was left unchanged, so an inner caller can
// tell that it does not own it. The certificate starts null and is read by the first https send().
bool ApiIFood::fixarLeituras() const
{
    if (leituras_) return false;
    leituras_.emplace(Leituras{baseUrl(), nullptr});
    return true;
}

// Drops the base URL and the certificate together; after this send() reads the base URL again for
// each request.
void ApiIFood::soltarLeituras() const { leituras_.reset(); }

ConfiguracaoIFoodDto ApiIFood::getAuthConfig() const
{
    std::optional<ConfiguracaoIFoodDto> c = configuracao_->getFirst();
    if (!c) throw AppException(QStringLiteral("Configuração do iFood não realizada."));
    return *c;
}

// The new pair is saved before it is returned, because the retry in send() may read it back
// through getAuthConfig(). A missing refresh token is sent as empty text.
ApiIFoodToken ApiIFood::refreshToken(const ConfiguracaoIFoodDto& config) const
{
    ApiIFoodToken token = ApiIFoodToken::refresh(config.refreshToken.value_or(QString()));
    configuracao_->updateToken(token.accessToken, token.refreshToken);
    return token;
}

// Reads the settings on every call, so it picks up a token renewed by another call.
QByteArray ApiIFood::execute(const ApiIFoodRequest& request) const
{
    const ConfiguracaoIFoodDto config = getAuthConfig();
    return send(request, config).body;
}

// `config` is in and out: after a renewal it holds the new tokens, so a run of calls sharing it
// does not start again from the expired one.
QByteArray ApiIFood::execute(const ApiIFoodRequest& request, ConfiguracaoIFoodDto& config) const { return send(request, config, &config).body; }

// Also returns the status, so a caller can list refusals in `esperados` and receive them as
// answers instead of exceptions.
ApiIFoodResposta ApiIFood::execute(const ApiIFoodRequest& request, ConfiguracaoIFoodDto& config, const QList<int>& esperados) const
{
    return send(request, config, &config, esperados);
}

// The one path of all execute() overloads. `emUso` is null or points to the same object as
// `config`; when set, it receives the renewed tokens. It returns for 200, 201, 202 and the
// expected refusals and throws for the rest.
ApiIFoodResposta ApiIFood::send(const ApiIFoodRequest& request, const ConfiguracaoIFoodDto& config, ConfiguracaoIFoodDto* emUso,
                                const QList<int>& esperados) const
{
    HttpRequest http;
    http.method = verboIFood(request.method);
    http.headers = {{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + config.accessToken.value_or(QString())}};
    if (request.data) http.headers.push_back({QStringLiteral("Content-Type"), QStringLiteral("application/json")});
    for (const QPair<QString, QString>& extra : request.adicionalHeaders) {
        const QString nome = extra.first;
        // An extra header replaces one of the same name in any letter case, so "content-type"
        // takes the place of "Content-Type" instead of being sent beside it. This holds for
        // Authorization too.
        http.headers.removeIf([&nome](const QPair<QString, QString>& h) { return h.first.compare(nome, Qt::CaseInsensitive) == 0; });
        http.headers.push_back(extra);
    }
    http.timeoutMs = timeoutMs();
    http.reuseConnection = true;
    QString url = (leituras_ ? leituras_->baseUrl : baseUrl()) + preencherVariaveis(request.path, request.pathVariables);
    if (!request.queryString.isEmpty()) {
        QStringList q;
        for (const auto& [nome, valor] : request.queryString)
            q << QString::fromLatin1(QUrl::toPercentEncoding(nome) + '=' + QUrl::toPercentEncoding(valor));
        url += QLatin1Char('?') + q.join(QLatin1Char('&'));
    }
    http.url = url;
    http.body = request.data;
    http.expectedStatuses = esperados;

    HttpResponse resposta;
    try {
        // Only a pinned object reads the certificate here, and only for https. It is then reused
        // until the pin is dropped, so a series of calls reads it once.
        if (leituras_ && url.startsWith(QLatin1String("https:"), Qt::CaseInsensitive)) {
            if (!leituras_->ca) {
                try {
                    leituras_->ca = HttpClient::readExtraCa();
                } catch (const HttpFailure& f) {
                    // The request has not reached HttpClient::send() yet, so the failure is
                    // written to the log here. The rethrow lands in the outer catch, which maps it
                    // like any other HttpFailure.
                    ApiLog::write(HttpClient::describeForLog(http, f));
                    throw;
                }
            }
            http.extraCa = leituras_->ca;
        }
        resposta = HttpClient::send(http);
    } catch (const HttpFailure& f) {
        registrarFalha(http, f.response());
        const std::optional<HttpResponse>& r = f.response();
        const int status = r ? r->status : 0;
        if (f.kind() == HttpFailure::Kind::timeout) throw ApiIFoodTimeoutException();
        // 500 and 504 are reported as a time-out, and this comes before the error body is read, so
        // their code and message do not reach the table below.
        if (status == 500 || status == 504) throw ApiIFoodTimeoutException(r);
        if (status == 422 && r) {
            const std::optional<json> j = jsonDe(r->body);
            // This code sits at the top level of the body, not inside an "error" object, which is
            // why erroDe() is not used.
            if (j && j->is_object() && textoJson(*j, "code") == QStringLiteral("DISPUTE_ALREADY_HAS_A_SETTLEMENT"))
                throw ApiIFoodResendException(r);
        }
        // Renews the token and repeats the request once. The copy has generateNewTokenOnError off,
        // so a second 401 falls through to the error table instead of looping. If the renewal
        // itself fails, its AtualizacaoTokenException goes to the caller.
        if (status == 401 && request.generateNewTokenOnError) {
            const ApiIFoodToken token = refreshToken(config);
            ApiIFoodRequest again = request;
            again.generateNewTokenOnError = false;
            // With no caller's config to update, the retry takes the token that refreshToken() has
            // just saved.
            if (!emUso) return send(again, getAuthConfig(), nullptr, esperados);
            emUso->accessToken = token.accessToken;
            emUso->refreshToken = token.refreshToken;
            return send(again, *emUso, emUso, esperados);
        }
        // Known refusals get their own text or exception type; a pair of status and code not
        // listed falls to the general text after the block.
        if (const std::optional<json> erro = erroDe(r)) {
            const QString code = textoJson(*erro, "code");
            const QString message = textoJson(*erro, "message");
            if (status == 409 && code.toLower() == QStringLiteral("conflict"))
                throw ApiIFoodException(QStringLiteral("Dado já foi cadastrado no iFood.\nVerifique se não está tentando sincronizar dados "
                                                       "com a mesma descrição."),
                                        r);
            // Has to come before the "NotFound" test: a 404 with that code and a "Catalog not
            // found" message would otherwise lose its specific exception.
            if (status == 404 && message.toLower().contains(QStringLiteral("catalog not found"))) throw ApiIFoodCatalogNotFoundException(r);
            if (status == 404 && code == QStringLiteral("NotFound")) throw ApiIFoodNotFoundException(r);
            if (status == 400 && code == QStringLiteral("OrderExceededCancellationDeadline"))
                throw ApiIFoodException(QStringLiteral("O prazo para cancelamento foi excedido."), r);
            if (status == 404 && code == QStringLiteral("OrderNotFound"))
                throw ApiIFoodException(QStringLiteral("O pedido solicitado não foi encontrado."), r);
            if (status == 400 && code == QStringLiteral("400 BAD_REQUEST"))
                throw ApiIFoodException(QStringLiteral("O pedido já foi cancelado antes."), r);
            if (status == 403 && code == QStringLiteral("Forbidden"))
                throw ApiIFoodException(QStringLiteral("O usuário está sem permissão para acessar este recurso."), r);
        }
        throw ApiIFoodException(textoDaFalha(f), r);
    }
    // Only these three count as success; a 204 goes on to the throws at the end.
    if (resposta.status == 200 || resposta.status == 201 || resposta.status == 202) return {resposta.status, resposta.body};
    // A 2xx is kept out on purpose: even with 204 in `esperados`, a 204 still ends as an
    // exception.
    if ((resposta.status < 200 || resposta.status > 299) && esperados.contains(resposta.status)) {
        // An expected refusal: its status is the caller's answer.
        registrarFalha(http, resposta);
        return {resposta.status, resposta.body};
    }
    // Another 2xx (204 above all): the poller reads it as "nothing new".
    if (const std::optional<json> erro = erroDe(resposta)) throw ApiIFoodException(codigoEMensagem(*erro), resposta);
    // The text joins status and reason, for example "204 - No Content", and the response goes
    // along so that the caller can read the status from it.
    throw ApiIFoodException(QStringLiteral("%1 - %2").arg(resposta.status).arg(resposta.statusText), resposta);
}
