/*
 * Runs an in-process HTTPS server on loopback that plays the iFood API for tests. A request is
 * recorded first, then offered to the scripted answers, the two login endpoints, the access token
 * check, the merchant, event and order handlers, and last the routes a test registered; the first
 * to answer ends the chain. Test threads arrange and inspect state through the public methods
 * while server threads read and change it, so both sides share mutex_. gerar, novoPar and
 * novoEvento take no lock themselves and rely on their caller holding it. Orders, disputes and
 * tokens feed each other: an order action queues an event, which stays in the polling queue until
 * it is acknowledged.
 */
#include "fake_ifood.h"

#include <algorithm>
#include <map>
#include <regex>
#include <stdexcept>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace test_support {
namespace {

using ojson = nlohmann::ordered_json;

std::string erro(const std::string& code, const std::string& message)
{
    return ojson{{"error", ojson{{"code", code}, {"message", message}}}}.dump();
}

void responder(httplib::Response& res, int status, const std::string& body)
{
    res.status = status;
    res.set_content(body, "application/json");
}

// The form's fields in the order sent; values decoded.
std::vector<std::pair<std::string, std::string>> campos(const std::string& body)
{
    std::vector<std::pair<std::string, std::string>> out;
    size_t i = 0;
    // An empty body gives no fields. The bound is <= so that a trailing separator still yields a
    // field: "a=1&" gives a=1 and then one with empty name and value, which makes the strict name
    // checks in userCode and token fail.
    while (i <= body.size() && !body.empty()) {
        size_t fim = body.find('&', i);
        if (fim == std::string::npos) fim = body.size();
        const std::string parte = body.substr(i, fim - i);
        const size_t igual = parte.find('=');
        // Without '=' igual is npos, so the whole part becomes the name and the value stays empty.
        const std::string nome = parte.substr(0, igual);
        const std::string valor = igual == std::string::npos ? std::string() : parte.substr(igual + 1);
        // Decoding comes after the split, so an escaped & or = inside a value cannot break it into
        // fields. The true flag also turns + into a space.
        out.emplace_back(httplib::detail::decode_url(nome, true), httplib::detail::decode_url(valor, true));
        if (fim == body.size()) break;
        i = fim + 1;
    }
    return out;
}

// Keeps order and duplicates, so comparing the result with a fixed list checks which fields came,
// how often and in what sequence.
std::vector<std::string> nomes(const std::vector<std::pair<std::string, std::string>>& c)
{
    std::vector<std::string> n;
    for (const auto& [k, v] : c) n.push_back(k);
    return n;
}

// The first field of that name wins. A missing field and an empty one both come back as an empty
// string.
std::string valor(const std::vector<std::pair<std::string, std::string>>& c, const std::string& nome)
{
    for (const auto& [k, v] : c)
        if (k == nome) return v;
    return {};
}

// Only id, name and corporateName come from the merchant; the rest is fixed. Ordered JSON keeps
// the keys in the order written here.
std::string detalhesPadrao(const FakeIFood::Merchant& m)
{
    return ojson{{"id", m.id},
                 {"name", m.name},
                 {"corporateName", m.corporateName},
                 {"averageTicket", 45},
                 {"exclusive", false},
                 {"type", "RESTAURANT"},
                 {"status", "AVAILABLE"},
                 {"createdAt", "2024-03-01T10:00:00Z"},
                 {"address",
                  ojson{{"country", "BR"}, {"state", "SP"}, {"city", "Campinas"}, {"district", "Centro"}, {"street", "Rua Um"},
                        {"number", "10"}, {"postalCode", "13010000"}, {"latitude", -22.9}, {"longitude", -47.06}}},
                 {"operations", ojson::array({ojson{{"name", "DELIVERY"},
                                                    {"salesChannels", ojson::array({ojson{{"name", "IFOOD"}, {"enabled", true}}})}}})}}
        .dump();
}

std::string statusPadrao()
{
    return ojson::array(
               {ojson{{"operation", "DELIVERY"},
                      {"salesChannel", "IFOOD"},
                      {"available", true},
                      {"state", "OK"},
                      {"validations", ojson::array({ojson{{"id", "v1"},
                                                          {"code", "is.connected"},
                                                          {"state", "OK"},
                                                          {"message", ojson{{"title", "Conectado à rede"}, {"priority", 1}}}}})},
                      {"message", ojson{{"title", "Loja aberta"}, {"subtitle", "Dentro do horário"}, {"priority", 1}}}}})
        .dump();
}

// Finds which merchant an order's events are addressed to. Text that does not parse, or has no
// string merchant.id, falls back to "m-1" instead of throwing.
std::string merchantDoPedido(const std::string& json)
{
    const ojson j = ojson::parse(json, nullptr, false);
    // The checks run from the outside in: on a const JSON value, operator[] must not be used with
    // a key that is absent.
    if (j.is_object() && j.contains("merchant") && j["merchant"].is_object() && j["merchant"].contains("id") && j["merchant"]["id"].is_string())
        return j["merchant"]["id"].get<std::string>();
    return "m-1";
}

// Returns string literals, so the pointer stays valid for the whole run. A code outside the table
// gives "UNKNOWN".
const char* fullCodeDe(const std::string& code)
{
    static const std::map<std::string, const char*> m = {
        {"PLC", "PLACED"}, {"CFM", "CONFIRMED"}, {"RTP", "READY_TO_PICKUP"}, {"RTD", "READY_TO_DELIVER"}, {"DCL", "DISPATCHED"},
        {"CAN", "CANCELLED"}, {"CARF", "CANCELLATION_REQUEST_FAILED"}, {"HSD", "HANDSHAKE_DISPUTE"},
        {"CCR", "CONSUMER_CANCELLATION_REQUESTED"}, {"CCA", "CONSUMER_CANCELLATION_ACCEPTED"}, {"CCD", "CONSUMER_CANCELLATION_DENIED"}};
    const auto it = m.find(code);
    return it == m.end() ? "UNKNOWN" : it->second;
}

}  // namespace

FakeIFood::FakeIFood(const TestCa& ca) : caPem_(ca.certPem())
{
    CertifiedKey cert = ca.serverCertificate();
    server_ = std::make_unique<httplib::SSLServer>(cert.cert.get(), cert.key.get());
    // Pushed before any addCliente call can run, which makes this the client that cliente()
    // returns.
    clientes_.push_back({"5f0c7a2e-1d8b-4c7e-9a51-3b2d6e8f9a10", std::string(99, 'k')});
    server_->set_keep_alive_max_count(100000);
    // Its stop waits for idle kept connections this long.
    server_->set_keep_alive_timeout(2);
    // Headers and body go out in separate writes: without this each answer waits for a delayed ACK.
    server_->set_tcp_nodelay(true);

    // One handler serves every method and path, so the order of the steps below decides
    // precedence. Recording comes first, so refused and scripted requests are counted too.
    auto tratar = [this](const httplib::Request& req, httplib::Response& res) {
        registrar(req);
        // Scripted answers come before the token check: a test can fail any endpoint, login
        // included, whatever token the request carries.
        if (aplicarRoteiro(req, res)) return;
        if (req.path == "/authentication/v1.0/oauth/userCode" && req.method == "POST") return userCode(req, res);
        if (req.path == "/authentication/v1.0/oauth/token" && req.method == "POST") return token(req, res);
        // The two login endpoints above are reached without an access token; everything from here
        // on needs one.
        if (!autorizado(req, res)) return;
        if (req.path.rfind("/merchant/v1.0/merchants", 0) == 0 && req.method == "GET") return merchants(req, res);
        if (eventos(req, res)) return;
        if (pedidos(req, res)) return;
        // The routes are copied under the lock and run after it is released, so a test's handler
        // may call methods of this class that lock mutex_, and a slow one does not block other
        // requests.
        std::vector<std::tuple<std::string, std::string, Handler>> rotas;
        {
            std::lock_guard lock(mutex_);
            rotas = rotas_;
        }
        // Each pattern compiled once per server thread: compiling it for every request was most
        // of the fake's time under a push of a thousand products.
        thread_local std::map<std::string, std::regex> compiladas;
        for (const auto& [metodo, padrao, h] : rotas) {
            if (metodo != req.method) continue;
            // try_emplace builds the regex only when the pattern is new to this thread. The key is
            // the pattern text itself, so routes sharing a pattern under different methods share
            // one entry.
            const std::regex& re = compiladas.try_emplace(padrao, padrao).first->second;
            // The pattern must match the whole path, and the first registered match wins.
            if (std::regex_match(req.path, re)) return h(req, res);
        }
        responder(res, 404, erro("NotFound", "Resource not found"));
    };
    const char* tudo = R"(.*)";
    server_->Get(tudo, tratar);
    server_->Post(tudo, tratar);
    server_->Put(tudo, tratar);
    server_->Patch(tudo, tratar);
    server_->Delete(tudo, tratar);
    // Binding happens before the thread starts, so port_ is settled before any request can need
    // baseUrl().
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("FakeIFood: no free port");
    // The loop below holds the constructor back until the server reports that it is running, so a
    // test can connect as soon as the object exists.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::yield();
}

// Shutdown order matters: first wake the handlers held by Falha::pendurar, then stop the server,
// then join its thread. Without the wake-up, the join could last as long as the scripted wait.
FakeIFood::~FakeIFood()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so that a handler about to wait cannot check the flag, miss the
        // notification and then sleep for its full time.
        parando_ = true;
    }
    parar_.notify_all();
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

// Takes no lock, which lets userCode call it while already holding mutex_.
std::string FakeIFood::baseUrl() const { return "https://127.0.0.1:" + std::to_string(port_); }
std::string FakeIFood::caPem() const { return caPem_; }

void FakeIFood::addCliente(const Cliente& c)
{
    std::lock_guard lock(mutex_);
    clientes_.push_back(c);
}

FakeIFood::Cliente FakeIFood::cliente() const
{
    std::lock_guard lock(mutex_);
    return clientes_.front();
}

// The caller must hold mutex_. The counter is shared by tokens, codes and events, so values differ
// even under one prefix: with sequencia_ at 6, gerar("AT") gives "AT7-" followed by 24 x's.
std::string FakeIFood::gerar(const std::string& prefixo) { return prefixo + std::to_string(++sequencia_) + "-" + std::string(24, 'x'); }

// Plays the merchant approving the code on the portal, and returns the authorization code to hand
// to the client. Approving the same user code again replaces the earlier authorization code. An
// unknown user code throws, so a mistake in a test shows at once.
std::string FakeIFood::aprovar(const std::string& userCode)
{
    std::lock_guard lock(mutex_);
    for (Codigo& c : codigos_)
        if (c.userCode == userCode) {
            c.authorizationCode = gerar("AUTH");
            return *c.authorizationCode;
        }
    throw std::runtime_error("FakeIFood: unknown user code " + userCode);
}

// Caller holds mutex_. Creates an access token and either a new refresh token or the one passed
// in. An empty refreshAntigo means a first grant with nothing to retire. Earlier access tokens are
// left alone and stay valid until they expire.
FakeIFood::Tokens FakeIFood::novoPar(bool novoRefresh, const std::string& refreshAntigo)
{
    Tokens t{gerar("AT"), novoRefresh ? gerar("RT") : refreshAntigo};
    // The expiry is stored as a point in time, so a later setValidadeToken affects only tokens
    // issued after it.
    acessos_[t.accessToken] = Acesso{agora() + validadeToken_};
    if (novoRefresh) {
        // Rotation spends the old refresh token: using it again gets a 401 from token().
        if (!refreshAntigo.empty()) refreshTokens_.erase(refreshAntigo);
        refreshTokens_.insert(t.refreshToken);
    }
    emitidos_.push_back(t);
    return t;
}

// Gives a test a valid pair without going through the user code and approval steps.
FakeIFood::Tokens FakeIFood::emitirTokens()
{
    std::lock_guard lock(mutex_);
    return novoPar(true, {});
}

bool FakeIFood::accessTokenValido(const std::string& token) const
{
    std::lock_guard lock(mutex_);
    const auto it = acessos_.find(token);
    // Strictly greater: a token whose expiry equals the current time is already invalid, so a
    // validity of zero gives tokens that are expired from the start.
    return it != acessos_.end() && it->second.expira > agora();
}

// Pairs in the order issued, from emitirTokens as well as from the token endpoint. A refresh
// without rotation adds a pair that repeats the refresh token.
std::vector<FakeIFood::Tokens> FakeIFood::paresEmitidos() const
{
    std::lock_guard lock(mutex_);
    return emitidos_;
}

bool FakeIFood::refreshTokenValido(const std::string& token) const
{
    std::lock_guard lock(mutex_);
    return refreshTokens_.count(token) > 0;
}

// Advances add up: calls with 30 s and 40 s move relogio_ by 70 s in total.
void FakeIFood::avancarRelogio(std::chrono::seconds s)
{
    std::lock_guard lock(mutex_);
    relogio_ += s;
}

void FakeIFood::setValidadeToken(std::chrono::seconds s)
{
    std::lock_guard lock(mutex_);
    validadeToken_ = s;
}

// Applies to user codes requested from now on; those already handed out keep their expiry.
void FakeIFood::setValidadeCodigo(std::chrono::seconds s)
{
    std::lock_guard lock(mutex_);
    validadeCodigo_ = s;
}

// When false, a refresh answers with a new access token and the same refresh token, which stays
// valid.
void FakeIFood::setRotacionarRefreshToken(bool rotacionar)
{
    std::lock_guard lock(mutex_);
    rotacionar_ = rotacionar;
}

// An empty URL restores the default, which is /apps/code under this server's own address.
void FakeIFood::setVerificationUrl(const std::string& url)
{
    std::lock_guard lock(mutex_);
    verificationUrl_ = url;
}

// Blank details or status are filled with the default documents, so a test sets only what it cares
// about. Ids are not checked for duplicates: the list shows each entry, while a lookup by id finds
// the first one added.
void FakeIFood::addMerchant(Merchant m)
{
    std::lock_guard lock(mutex_);
    if (m.detalhes.empty()) m.detalhes = detalhesPadrao(m);
    if (m.status.empty()) m.status = statusPadrao();
    merchants_.push_back(std::move(m));
}

// Queues one answer for an exact method and path, query string excluded. Each matching request
// uses up one entry in order: after two queued 429s, the third request gets the normal answer.
void FakeIFood::roteirizar(const std::string& method, const std::string& path, Roteiro r)
{
    std::lock_guard lock(mutex_);
    roteiros_[{method, path}].push_back(std::move(r));
}

// Registered routes are tried last, after the token check and the built-in handlers, so they add
// endpoints and do not replace the ones those handlers answer.
void FakeIFood::rota(const std::string& method, const std::string& pathRegex, Handler h)
{
    std::lock_guard lock(mutex_);
    rotas_.emplace_back(method, pathRegex, std::move(h));
}

void FakeIFood::registrar(const httplib::Request& req)
{
    RecordedRequest rec;
    rec.method = req.method;
    rec.path = req.path;
    for (const auto& [k, v] : req.params) rec.query.emplace(k, v);
    for (const auto& [k, v] : req.headers) rec.headers.emplace(k, v);
    rec.body = req.body;
    rec.remoteAddr = req.remote_addr;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(rec));
    }
    // Wakes waitForRequests. This runs before the answer is built, so a woken test may look at the
    // state before the request has taken effect.
    arrived_.notify_all();
}

// Returns false when nothing is queued, and the request goes on to the normal handlers. Returns
// true once a scripted answer has been used, which ends the handling.
bool FakeIFood::aplicarRoteiro(const httplib::Request& req, httplib::Response& res)
{
    std::optional<Roteiro> r;
    {
        std::lock_guard lock(mutex_);
        auto it = roteiros_.find({req.method, req.path});
        if (it == roteiros_.end() || it->second.empty()) return false;
        // The entry is copied and removed under the lock, which is then released: pendurar below
        // locks the mutex again, and two simultaneous requests cannot take the same entry.
        r = it->second.front();
        it->second.pop_front();
    }
    switch (r->falha) {
    case Falha::nao401:
        responder(res, 401, erro("Unauthorized", "Token expired"));
        break;
    case Falha::proibido403:
        responder(res, 403, erro("Forbidden", "Forbidden"));
        break;
    case Falha::naoEncontrado404:
        responder(res, 404, erro(r->codigo.empty() ? "NotFound" : r->codigo, r->mensagem.empty() ? "Not found" : r->mensagem));
        break;
    case Falha::conflito409:
        responder(res, 409, erro("Conflict", "Conflict"));
        break;
    case Falha::invalido422:
        // This body has "code" at the top level, not inside an "error" object as erro() writes it.
        responder(res, 422, ojson{{"code", r->codigo}}.dump());
        break;
    case Falha::muitas429:
        responder(res, 429, erro("TooManyRequests", "Too many requests"));
        break;
    case Falha::erro500:
        responder(res, 500, erro("InternalServerError", "Internal error"));
        break;
    case Falha::indisponivel503:
        responder(res, 503, erro("ServiceUnavailable", "Service unavailable"));
        break;
    case Falha::gateway504:
        responder(res, 504, erro("GatewayTimeout", "Gateway timeout"));
        break;
    case Falha::semConteudo204:
        res.status = 204;
        break;
    case Falha::pendurar: {
        std::unique_lock lock(mutex_);
        // The wait releases mutex_ while it sleeps, so other requests are still served. It ends
        // when espera has passed or the destructor sets parando_, and in both cases an empty list
        // is answered.
        parar_.wait_for(lock, r->espera, [this] { return parando_; });
        responder(res, 200, "[]");
        break;
    }
    case Falha::cortarCorpo: {
        const std::string corpo = r->corpoTexto.empty() ? statusPadrao() : r->corpoTexto;
        res.status = 200;
        // Announces twice the bytes it will send: a 100-byte text is declared as 200, the first
        // call writes 100, and the next call has offset 100 and gives up. The text is captured by
        // value because the provider runs after this function has returned.
        res.set_content_provider(corpo.size() * 2, "application/json", [corpo](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset > 0) return false;  // half of the announced body, then the connection closes
            sink.write(corpo.data(), corpo.size());
            return true;
        });
        break;
    }
    case Falha::jsonMalformado:
        // Complete as an HTTP answer but cut short as JSON, so it exercises the client's parser,
        // where cortarCorpo exercises its transport.
        responder(res, 200, "{\"id\": \"m-1\", \"name\": ");
        break;
    case Falha::corpo:
        responder(res, r->status, r->corpoTexto);
        break;
    case Falha::recusado400:
        responder(res, 400, erro(r->codigo, r->mensagem.empty() ? "Bad request" : r->mensagem));
        break;
    }
    return true;
}

// Stores the order without queuing an event, so polling does not reveal it; fazerPedido does both.
// An id already present is overwritten and goes back to PLACED.
void FakeIFood::addPedido(const std::string& id, const std::string& json)
{
    std::lock_guard lock(mutex_);
    pedidos_[id] = {json, "PLACED"};
}

// An empty string means that the order is unknown.
std::string FakeIFood::estadoPedido(const std::string& id) const
{
    std::lock_guard lock(mutex_);
    const auto it = pedidos_.find(id);
    return it == pedidos_.end() ? std::string() : it->second.second;
}

// An empty resolution marks the dispute as open, so adding the same id again reopens it.
void FakeIFood::addDisputa(const std::string& disputeId)
{
    std::lock_guard lock(mutex_);
    disputas_[disputeId] = {};
}

// Empty for both an open dispute and an unknown one.
std::string FakeIFood::resolucaoDisputa(const std::string& disputeId) const
{
    std::lock_guard lock(mutex_);
    const auto it = disputas_.find(disputeId);
    return it == disputas_.end() ? std::string() : it->second;
}

// Answers order and dispute calls and returns true; any other path or method returns false and
// goes on to the registered routes.
bool FakeIFood::pedidos(const httplib::Request& req, httplib::Response& res)
{
    static const std::regex pedido(R"(^/order/v1\.0/orders/([^/]+)$)");
    static const std::regex acao(R"(^/order/v1\.0/orders/([^/]+)/(confirm|readyToPickup|dispatch|requestCancellation)$)");
    static const std::regex disputa(R"(^/order/v1\.0/disputes/([^/]+)/(accept|reject)$)");
    std::smatch m;
    // Held for the whole handler because the state change and the event it queues must appear
    // together, and novoEvento expects the lock.
    std::lock_guard lock(mutex_);
    if (req.method == "GET" && std::regex_match(req.path, m, pedido)) {
        const auto it = pedidos_.find(m[1].str());
        if (it == pedidos_.end()) responder(res, 404, erro("OrderNotFound", "Order not found"));
        else responder(res, 200, it->second.first);
        return true;
    }
    if (req.method == "POST" && std::regex_match(req.path, m, acao)) {
        const auto it = pedidos_.find(m[1].str());
        if (it == pedidos_.end()) {
            responder(res, 404, erro("OrderNotFound", "Order not found"));
            return true;
        }
        const std::string verbo = m[2].str();
        if (verbo == "requestCancellation") {
            const ojson corpo = ojson::parse(req.body, nullptr, false);
            if (corpo.is_discarded() || !corpo.is_object() || !corpo.contains("cancellationCode") || !corpo["cancellationCode"].is_string() ||
                !corpo.contains("reason") || !corpo["reason"].is_string()) {
                responder(res, 400, erro("BadRequest", "cancellationCode and reason are required"));
                return true;
            }
            // Only notes the request and queues no event. The test picks the outcome afterwards,
            // with cancelarPedido or recusarCancelamento.
            it->second.second = "CANCELLATION_REQUESTED";
        } else if (verbo == "confirm") {
            // Only a PLACED order moves to CONFIRMED, so confirming late does not pull back one
            // already dispatched or cancelled. The CFM event is queued either way.
            if (it->second.second == "PLACED") it->second.second = "CONFIRMED";
            novoEvento("CFM", m[1].str(), merchantDoPedido(it->second.first), {});
        } else if (verbo == "readyToPickup") {
            it->second.second = "READY_TO_PICKUP";
            novoEvento("RTP", m[1].str(), merchantDoPedido(it->second.first), {});
        } else {
            // Only dispatch is left here, since the pattern accepts just four verbs.
            it->second.second = "DISPATCHED";
            novoEvento("DCL", m[1].str(), merchantDoPedido(it->second.first), {});
        }
        res.status = 202;
        return true;
    }
    if (req.method == "POST" && std::regex_match(req.path, m, disputa)) {
        const auto it = disputas_.find(m[1].str());
        if (it == disputas_.end()) {
            responder(res, 404, erro("NotFound", "Dispute not found"));
            return true;
        }
        // The first decision stands: any text here means the dispute is settled, and a second
        // accept or reject gets 422.
        if (!it->second.empty()) {
            responder(res, 422, ojson{{"code", "DISPUTE_ALREADY_HAS_A_SETTLEMENT"}}.dump());
            return true;
        }
        const ojson corpo = ojson::parse(req.body, nullptr, false);
        const std::string motivo = corpo.is_object() && corpo.contains("reason") && corpo["reason"].is_string() ? corpo["reason"].get<std::string>() : "";
        // The prefix keeps the text non-empty even without a reason, which is what marks the
        // dispute as settled. Accepting with reason "late" stores "ACCEPTED: late".
        it->second = (m[2].str() == "accept" ? "ACCEPTED: " : "REJECTED: ") + motivo;
        res.status = 202;
        return true;
    }
    return false;
}

// Called with the mutex held.
std::string FakeIFood::novoEvento(const std::string& code, const std::string& orderId, const std::string& merchantId,
                                  const std::string& metadata)
{
    Evento e;
    e.id = "ev-" + std::to_string(++sequencia_);
    e.code = code;
    e.fullCode = fullCodeDe(code);
    e.orderId = orderId;
    e.merchantId = merchantId;
    // The same timestamp for every event, so only the queue position shows their order.
    e.createdAt = "2026-12-17T10:00:00.000Z";
    e.metadata = metadata;
    // Two stores: eventos_ is what polling delivers and acknowledgment empties, while
    // eventosVistos_ keeps the event so that reenviarEvento can bring it back later.
    eventos_.push_back(e);
    eventosVistos_[e.id] = e;
    return e.id;
}

// Order and PLC event are added under one lock, so a client that polls the event can always fetch
// its order.
std::string FakeIFood::fazerPedido(const std::string& id, const std::string& json, const std::string& merchantId)
{
    std::lock_guard lock(mutex_);
    pedidos_[id] = {json, "PLACED"};
    return novoEvento("PLC", id, merchantId, {});
}

// Metadata must be empty or valid JSON text, because polling parses it when it builds the answer.
std::string FakeIFood::addEvento(const std::string& code, const std::string& orderId, const std::string& merchantId,
                                 const std::string& metadata)
{
    std::lock_guard lock(mutex_);
    return novoEvento(code, orderId, merchantId, metadata);
}

// An unknown order still produces the CAN event, addressed to "m-1".
std::string FakeIFood::cancelarPedido(const std::string& orderId)
{
    std::lock_guard lock(mutex_);
    const auto it = pedidos_.find(orderId);
    if (it != pedidos_.end()) it->second.second = "CANCELLED";
    return novoEvento("CAN", orderId, it == pedidos_.end() ? "m-1" : merchantDoPedido(it->second.first), {});
}

// Leaves the order's state as it was. The event is addressed to "m-1" whatever merchant the order
// names, so only polls listing that id receive it.
std::string FakeIFood::recusarCancelamento(const std::string& orderId, const std::string& motivo)
{
    return addEvento("CARF", orderId, "m-1", ojson{{"CANCEL_REASON", motivo}}.dump());
}

// The dispute is opened under the same lock as its event, so a client reacting to HSD finds it
// ready to accept or reject.
std::string FakeIFood::clientePedeCancelamento(const std::string& orderId, const std::string& disputeId, const std::string& mensagem)
{
    std::lock_guard lock(mutex_);
    disputas_[disputeId] = {};
    return novoEvento("HSD", orderId, "m-1",
                      ojson{{"disputeId", disputeId},
                            {"message", mensagem},
                            {"acceptCancellationReasons", ojson::array({ojson{{"code", "1"}, {"description", "Pedido atrasado"}}})}}
                          .dump());
}

// Marks the order CANCELLED if it is known, and queues the CCA event for "m-1" in either case.
std::string FakeIFood::cancelamentoAceito(const std::string& orderId)
{
    std::lock_guard lock(mutex_);
    const auto it = pedidos_.find(orderId);
    if (it != pedidos_.end()) it->second.second = "CANCELLED";
    return novoEvento("CCA", orderId, "m-1", {});
}

std::string FakeIFood::cancelamentoNegado(const std::string& orderId) { return addEvento("CCD", orderId); }

// Puts a second copy with the same id in the queue, to test that the client ignores duplicates. It
// works only while the event is pending; one acknowledgment removes both copies.
void FakeIFood::repetirEvento(const std::string& eventId)
{
    std::lock_guard lock(mutex_);
    for (const Evento& e : eventos_)
        if (e.id == eventId) {
            const Evento copia = e;
            eventos_.push_back(copia);
            // Must return right after the insertion, because adding to the container can
            // invalidate the loop over it.
            return;
        }
}

// Unlike repetirEvento, this also works after the acknowledgment, as it reads from the events kept
// aside. An unknown id does nothing.
void FakeIFood::reenviarEvento(const std::string& eventId)
{
    std::lock_guard lock(mutex_);
    const auto it = eventosVistos_.find(eventId);
    if (it != eventosVistos_.end()) eventos_.push_back(it->second);
}

// When true, polling also delivers codes the client did not ask for, such as the CFM queued by a
// confirm.
void FakeIFood::setIgnorarFiltro(bool ignorar)
{
    std::lock_guard lock(mutex_);
    ignorarFiltro_ = ignorar;
}

// Caps the events in one polling answer. The rest wait in the queue, and since delivery removes
// nothing, a client that does not acknowledge gets the same first page again.
void FakeIFood::setPaginaPolling(size_t maximo)
{
    std::lock_guard lock(mutex_);
    paginaPolling_ = maximo;
}

// Counts each acknowledgment of the id, repeats and ids that were never queued included.
size_t FakeIFood::acks(const std::string& eventId) const
{
    std::lock_guard lock(mutex_);
    const auto it = acks_.find(eventId);
    return it == acks_.end() ? 0 : it->second;
}

// Lists the queue as it stands: repeated copies, events of any merchant, and codes that the
// polling filter holds back.
std::vector<std::string> FakeIFood::eventosPendentes() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> ids;
    for (const Evento& e : eventos_) ids.push_back(e.id);
    return ids;
}

bool FakeIFood::eventos(const httplib::Request& req, httplib::Response& res)
{
    if (req.method == "GET" && req.path == "/order/v1.0/events:polling") {
        // Compared as plain text, so the same codes in another order are refused too.
        if (req.get_param_value("types") != "HSD,PLC,CARF,CAN,CCR,CCA,CCD") {
            responder(res, 400, erro("BadRequest", "Invalid types"));
            return true;
        }
        if (!req.has_header("x-polling-merchants")) {
            responder(res, 400, erro("BadRequest", "x-polling-merchants is required"));
            return true;
        }
        std::set<std::string> merchants;
        {
            const std::string lista = req.get_header_value("x-polling-merchants");
            size_t i = 0;
            // Splits on commas without trimming. For "a,b" it takes "a", moves to 2, takes "b" up
            // to the end at 3, then i becomes 4 and the loop stops. In "a, b" the second entry
            // keeps its space and matches no merchant "b".
            while (i <= lista.size()) {
                const size_t fim = std::min(lista.find(',', i), lista.size());
                merchants.insert(lista.substr(i, fim - i));
                i = fim + 1;
            }
        }
        static const std::set<std::string> pedidosNoFiltro = {"HSD", "PLC", "CARF", "CAN", "CCR", "CCA", "CCD"};
        std::lock_guard lock(mutex_);
        ojson lista = ojson::array();
        for (const Evento& e : eventos_) {
            // The cap counts delivered events only: those skipped by merchant or code below do not
            // use up room on the page.
            if (lista.size() >= paginaPolling_) break;
            if (!merchants.count(e.merchantId)) continue;
            // CFM, RTP and DCL, queued by the order actions, are held back here. They stay in
            // eventos_ unless the filter is turned off or they are acknowledged.
            if (!ignorarFiltro_ && !pedidosNoFiltro.count(e.code)) continue;
            ojson o{{"id", e.id}, {"code", e.code}, {"fullCode", e.fullCode}, {"orderId", e.orderId}, {"merchantId", e.merchantId},
                    {"createdAt", e.createdAt}};
            o["metadata"] = e.metadata.empty() ? ojson::object() : ojson::parse(e.metadata);
            lista.push_back(std::move(o));
        }
        // Nothing to deliver is answered with 204 and no body, not with an empty list.
        if (lista.empty()) res.status = 204;
        else responder(res, 200, lista.dump());
        return true;
    }
    if (req.method == "POST" && req.path == "/order/v1.0/events/acknowledgment") {
        const ojson corpo = ojson::parse(req.body, nullptr, false);
        if (!corpo.is_array()) {
            responder(res, 400, erro("BadRequest", "A list is expected"));
            return true;
        }
        std::lock_guard lock(mutex_);
        for (const ojson& o : corpo) {
            // Malformed entries are skipped one by one, and the rest of the list is still
            // acknowledged.
            if (!o.is_object() || !o.contains("id") || !o["id"].is_string()) continue;
            const std::string id = o["id"].get<std::string>();
            ++acks_[id];
            // Removes each copy of the id, including those added by repetirEvento.
            eventos_.erase(std::remove_if(eventos_.begin(), eventos_.end(), [&](const Evento& e) { return e.id == id; }), eventos_.end());
        }
        res.status = 202;
        return true;
    }
    return false;
}

// Answers 401 itself when it returns false. Must be called without mutex_ held, since
// accessTokenValido locks it.
bool FakeIFood::autorizado(const httplib::Request& req, httplib::Response& res)
{
    const std::string auth = req.get_header_value("Authorization");
    const std::string prefixo = "Bearer ";
    // rfind with position 0 tests for a prefix, so the scheme must be written exactly "Bearer ".
    // Anything else leaves the token empty and is refused.
    const std::string token = auth.rfind(prefixo, 0) == 0 ? auth.substr(prefixo.size()) : std::string();
    if (!token.empty() && accessTokenValido(token)) return true;
    responder(res, 401, erro("Unauthorized", "Invalid or expired token"));
    return false;
}

void FakeIFood::userCode(const httplib::Request& req, httplib::Response& res)
{
    if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) != 0)
        return responder(res, 415, erro("UnsupportedMediaType", "Expected a form"));
    const auto c = campos(req.body);
    // Exactly one field is accepted: an extra or repeated one gets 400, even when clientId is
    // present.
    if (nomes(c) != std::vector<std::string>{"clientId"}) return responder(res, 400, erro("BadRequest", "Expected clientId"));
    std::lock_guard lock(mutex_);
    const std::string clientId = valor(c, "clientId");
    bool conhecido = false;
    for (const Cliente& cl : clientes_) conhecido = conhecido || cl.clientId == clientId;
    if (!conhecido) return responder(res, 401, erro("Unauthorized", "Invalid client"));
    Codigo codigo;
    // The remainder keeps the number between 1000 and 9999, so it has four digits: sequence 1
    // gives QWRT-1001 and 9000 gives QWRT-1000.
    codigo.userCode = "QWRT-" + std::to_string(1000 + (++sequencia_ % 9000));
    codigo.verifier = gerar("VER");
    codigo.clientId = clientId;
    codigo.expira = agora() + validadeCodigo_;
    codigos_.push_back(codigo);
    const std::string url = verificationUrl_.empty() ? baseUrl() + "/apps/code" : verificationUrl_;
    responder(res, 200,
              ojson{{"userCode", codigo.userCode},
                    {"authorizationCodeVerifier", codigo.verifier},
                    {"verificationUrl", url},
                    {"verificationUrlComplete", url + "?c=" + codigo.userCode},
                    {"expiresIn", validadeCodigo_.count()}}
                  .dump());
}

// Exchanges an approved code or a refresh token for a new pair. Both grants check the exact field
// list first (400), then the client (401), then the code or token (401), so a test can tell the
// causes apart.
void FakeIFood::token(const httplib::Request& req, httplib::Response& res)
{
    if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) != 0)
        return responder(res, 415, erro("UnsupportedMediaType", "Expected a form"));
    const auto c = campos(req.body);
    const std::string grant = valor(c, "grantType");
    std::lock_guard lock(mutex_);
    bool cliente = false;
    // Id and secret must match within the same registered client; one client's id with another's
    // secret fails.
    for (const Cliente& cl : clientes_)
        cliente = cliente || (cl.clientId == valor(c, "clientId") && cl.clientSecret == valor(c, "clientSecret"));
    const auto resposta = [&res](const Tokens& t) {
        // expiresIn is fixed at 21600 and does not follow setValidadeToken, so a test can make a
        // token expire earlier than the client was told.
        responder(res, 200,
                  ojson{{"accessToken", t.accessToken}, {"refreshToken", t.refreshToken}, {"type", "bearer"}, {"expiresIn", 21600}}.dump());
    };
    if (grant == "authorization_code") {
        if (nomes(c) != std::vector<std::string>{"clientId", "clientSecret", "grantType", "authorizationCode", "authorizationCodeVerifier"})
            return responder(res, 400, erro("BadRequest", "Unexpected fields"));
        if (!cliente) return responder(res, 401, erro("Unauthorized", "Invalid client"));
        for (Codigo& cod : codigos_)
            if (cod.authorizationCode && *cod.authorizationCode == valor(c, "authorizationCode")) {
                if (cod.usado || cod.expira <= agora() || cod.verifier != valor(c, "authorizationCodeVerifier"))
                    return responder(res, 401, erro("Unauthorized", "Invalid authorization code"));
                // Marks the code as spent, so exchanging it a second time gets 401.
                cod.usado = true;
                return resposta(novoPar(true, {}));
            }
        return responder(res, 401, erro("Unauthorized", "Invalid authorization code"));
    }
    if (grant == "refresh_token") {
        if (nomes(c) != std::vector<std::string>{"clientId", "clientSecret", "grantType", "refreshToken"})
            return responder(res, 400, erro("BadRequest", "Unexpected fields"));
        if (!cliente) return responder(res, 401, erro("Unauthorized", "Invalid client"));
        const std::string antigo = valor(c, "refreshToken");
        // Fails for refresh tokens never issued and for those a rotation has already replaced.
        if (!refreshTokens_.count(antigo)) return responder(res, 401, erro("Unauthorized", "Invalid refresh token"));
        return resposta(novoPar(rotacionar_, antigo));
    }
    responder(res, 400, erro("BadRequest", "Unsupported grant type"));
}

void FakeIFood::merchants(const httplib::Request& req, httplib::Response& res)
{
    static const std::regex um(R"(/merchant/v1\.0/merchants/([^/]+))");
    static const std::regex status(R"(/merchant/v1\.0/merchants/([^/]+)/status)");
    std::lock_guard lock(mutex_);
    std::smatch m;
    if (req.path == "/merchant/v1.0/merchants") {
        ojson lista = ojson::array();
        for (const Merchant& x : merchants_) lista.push_back(ojson{{"id", x.id}, {"name", x.name}, {"corporateName", x.corporateName}});
        return responder(res, 200, lista.dump());
    }
    // status is tried first and remembered, because both patterns fill m with the id in group 1.
    // The single-merchant pattern allows no further slash, so it cannot match a /status path.
    const bool ehStatus = std::regex_match(req.path, m, status);
    if (ehStatus || std::regex_match(req.path, m, um)) {
        const std::string id = m[1].str();
        for (const Merchant& x : merchants_)
            if (x.id == id) return responder(res, 200, ehStatus ? x.status : x.detalhes);
        return responder(res, 404, erro("NotFound", "Merchant not found"));
    }
    // Any other GET under the merchants prefix ends here and does not reach the routes from
    // rota(); roteirizar still works for it, since scripted answers come earlier.
    responder(res, 404, erro("NotFound", "Resource not found"));
}

std::vector<RecordedRequest> FakeIFood::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

// Counts refused and scripted requests too, which lets a test check how often the client retried.
size_t FakeIFood::contar(const std::string& method, const std::string& path) const
{
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const RecordedRequest& r : requests_) n += r.method == method && r.path == path;
    return n;
}

// count is the total recorded, not the number still to come: with 3 already recorded, waiting for
// 5 needs 2 more, and waiting for 3 returns true at once. Returns false if the timeout passes
// first.
bool FakeIFood::waitForRequests(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

}  // namespace test_support
