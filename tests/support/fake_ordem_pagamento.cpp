/*
 * Plays a payment-order service over HTTPS. http_ hands each request to responder, which gets the
 * answer from responderAgora and may hold it back; that one tries scripted failures first, then
 * the login, the bearer check, and the terminal and order routes. A client has to authenticate,
 * pair a terminal whose code the test registered with terminal(), and then post orders for it.
 * pagar adds payments to a stored order, which the client sees on its next GET. Orders are kept as
 * JSON text by id, and the state is guarded by mutex_.
 */
#include "fake_ordem_pagamento.h"

#include <ctime>

#include <nlohmann/json.hpp>

namespace test_support {

using Json = nlohmann::ordered_json;

namespace {

// Routes are named by what follows this prefix: "/api/empresa/authenticate" is
// "empresa/authenticate", also as a key for falhar and segurarResposta.
const std::string kBase = "/api/";

ScriptedAnswer json(int status, const Json& corpo) { return ScriptedAnswer(status, corpo.dump()); }
ScriptedAnswer mensagem(int status, const std::string& texto) { return json(status, Json{{"message", texto}}); }

// Local time with no zone offset. localtime_r fills the caller's struct rather than a shared one,
// so calls from several threads do not disturb each other.
std::string agora()
{
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char texto[32];
    std::strftime(texto, sizeof texto, "%Y-%m-%dT%H:%M:%S", &local);
    return texto;
}

enum class Tipo { inteiro, inteiroOuNulo, real, texto, textoOuNulo, logico, lista, objetoOuNulo };

// `real` takes whole numbers too: 10 and 10.0 both pass, while `inteiro` refuses 10.0 because it
// parses as floating point.
bool confere(const Json& v, Tipo t)
{
    switch (t) {
    case Tipo::inteiro: return v.is_number_integer();
    case Tipo::inteiroOuNulo: return v.is_null() || v.is_number_integer();
    case Tipo::real: return v.is_number();
    case Tipo::texto: return v.is_string();
    case Tipo::textoOuNulo: return v.is_null() || v.is_string();
    case Tipo::logico: return v.is_boolean();
    case Tipo::lista: return v.is_array();
    case Tipo::objetoOuNulo: return v.is_null() || v.is_object();
    }
    return false;
}

using Esquema = std::vector<std::pair<const char*, Tipo>>;

// The keys exactly, in this order, of these types; else why not.
std::optional<std::string> conferir(const Json& o, const Esquema& esquema, const std::string& onde)
{
    if (!o.is_object()) return onde + ": não é um objeto";
    // The size comes first so that esquema[i] below stays in range. Key order can be compared
    // because ordered_json keeps it as received: with "subtitulo" sent before "titulo", the order
    // is refused at key 4.
    if (o.size() != esquema.size()) return onde + ": " + std::to_string(o.size()) + " chaves, esperadas " + std::to_string(esquema.size());
    size_t i = 0;
    for (auto it = o.begin(); it != o.end(); ++it, ++i) {
        if (it.key() != esquema[i].first) return onde + ": chave " + std::to_string(i) + " \"" + it.key() + "\", esperada \"" + esquema[i].first + "\"";
        if (!confere(it.value(), esquema[i].second)) return onde + ": \"" + it.key() + "\" de tipo errado";
    }
    return std::nullopt;
}

const Esquema kOrdem = {{"id", Tipo::inteiroOuNulo},       {"idPOS", Tipo::inteiro},        {"dataHoraCriada", Tipo::texto},
                        {"dataHoraFinalizada", Tipo::textoOuNulo}, {"titulo", Tipo::texto},  {"subtitulo", Tipo::texto},
                        {"nomeCliente", Tipo::textoOuNulo}, {"cpfCnpjCliente", Tipo::textoOuNulo}, {"enderecoCliente", Tipo::textoOuNulo},
                        {"telefoneCliente", Tipo::textoOuNulo}, {"observacoes", Tipo::texto}, {"itens", Tipo::lista},
                        {"desconto", Tipo::real},           {"acrescimo", Tipo::real},       {"total", Tipo::real},
                        {"pagamentos", Tipo::lista},        {"taxas", Tipo::lista}};
const Esquema kItem = {{"id", Tipo::inteiroOuNulo}, {"idOrdemPagamento", Tipo::inteiroOuNulo}, {"nome", Tipo::texto},
                       {"quantidade", Tipo::real},  {"numeroCasasDecimais", Tipo::inteiro},    {"valorUnitario", Tipo::real},
                       {"subitens", Tipo::lista},   {"desconto", Tipo::real},                  {"acrescimo", Tipo::real},
                       {"cancelado", Tipo::logico}, {"observacoes", Tipo::textoOuNulo}};
const Esquema kSubItem = {{"id", Tipo::inteiroOuNulo}, {"idItem", Tipo::inteiroOuNulo}, {"nome", Tipo::texto}, {"valor", Tipo::real}};
const Esquema kTaxa = {{"id", Tipo::inteiroOuNulo}, {"idOrdemPagamento", Tipo::inteiroOuNulo}, {"nome", Tipo::texto}, {"valor", Tipo::real}};

// The order itself is checked first: after that "itens", "taxas" and "pagamentos" surely exist and
// are lists, which operator[] on a const value relies on. The same goes for each item before its
// "subitens".
std::optional<std::string> conferirOrdem(const Json& o)
{
    if (auto e = conferir(o, kOrdem, "ordem")) return e;
    for (size_t i = 0; i < o["itens"].size(); ++i) {
        const Json& item = o["itens"][i];
        if (auto e = conferir(item, kItem, "itens[" + std::to_string(i) + "]")) return e;
        for (size_t k = 0; k < item["subitens"].size(); ++k)
            if (auto e = conferir(item["subitens"][k], kSubItem, "subitens[" + std::to_string(k) + "]")) return e;
    }
    for (size_t i = 0; i < o["taxas"].size(); ++i)
        if (auto e = conferir(o["taxas"][i], kTaxa, "taxas[" + std::to_string(i) + "]")) return e;
    // Payments come in later through pagar, so a new order must bring an empty list.
    if (!o["pagamentos"].empty()) return "ordem: \"pagamentos\" não vazio";
    return std::nullopt;
}

}  // namespace

FakeOrdemPagamento::FakeOrdemPagamento(Empresa empresa, const TestCa& ca) : empresa_(std::move(empresa)), http_(TlsOptions{&ca})
{
    http_.setResponder([this](const RecordedRequest& r) { return responder(r); });
}

// The responder uses this object's members, so it is taken off before they are destroyed.
FakeOrdemPagamento::~FakeOrdemPagamento() { http_.setResponder(nullptr); }

std::string FakeOrdemPagamento::baseUrl() const { return http_.baseUrl() + "/api"; }

void FakeOrdemPagamento::terminal(const std::string& codigo, Terminal t)
{
    std::lock_guard lock(mutex_);
    codigos_[codigo] = std::move(t);
}

// Queued per method and route, one used per request. The route of a single order goes without its
// id: a failure of GET "/api/ordemPagamento/5" is scripted as "GET", "ordemPagamento".
void FakeOrdemPagamento::falhar(const std::string& metodo, const std::string& rota, Falha falha, std::chrono::milliseconds espera)
{
    std::lock_guard lock(mutex_);
    falhas_[{metodo, rota}].push_back({falha, espera});
}

// Unlike a failure, this is not used up: it holds back the route's answers, whatever the method,
// until set again.
void FakeOrdemPagamento::segurarResposta(const std::string& rota, std::chrono::milliseconds espera)
{
    std::lock_guard lock(mutex_);
    segurar_[rota] = espera;
}

// Later requests get 401 until the client logs in again; pairings and orders stay.
void FakeOrdemPagamento::revogarTokens()
{
    std::lock_guard lock(mutex_);
    tokens_.clear();
}

// Takes the next scripted failure of the route; call with mutex_ held. The first five kinds
// replace the answer outright, so the request has no effect on the state. The last three set a
// flag and return nothing: the request runs as usual, and the flag spoils its success answer on
// the route that reads it.
std::optional<ScriptedAnswer> FakeOrdemPagamento::falhaDe(const std::string& metodo, const std::string& rota, bool& semPos,
                                                         bool& posMalTipado, bool& semId)
{
    auto it = falhas_.find({metodo, rota});
    if (it == falhas_.end() || it->second.empty()) return std::nullopt;
    const Roteiro r = it->second.front();
    it->second.pop_front();
    switch (r.falha) {
    case Falha::nao401: return mensagem(401, "Não autorizado");
    case Falha::erro500: return mensagem(500, "Falha interna do serviço de ordens de pagamento");
    case Falha::jsonMalformado: return ScriptedAnswer(200, "{\"id\": 5, \"pos\": ");
    case Falha::cortar: return ScriptedAnswer(200, std::string(200, ' ')).dropped();
    case Falha::atrasar: return mensagem(200, "tarde").after(r.espera);
    case Falha::semPos: semPos = true; break;
    case Falha::posMalTipado: posMalTipado = true; break;
    case Falha::semId: semId = true; break;
    }
    return std::nullopt;
}

std::optional<ScriptedAnswer> FakeOrdemPagamento::responder(const RecordedRequest& r)
{
    // responderAgora takes and releases mutex_ itself, so the lock here must come after it. The
    // request has already had its effect when the answer is held: a client that times out on a
    // POST may still have its order stored.
    std::optional<ScriptedAnswer> resposta = responderAgora(r);
    std::lock_guard lock(mutex_);
    std::string rota = r.path.size() > kBase.size() ? r.path.substr(kBase.size()) : std::string();
    if (rota.rfind("ordemPagamento/", 0) == 0) rota = "ordemPagamento";
    // An answer that already has a delay of its own keeps it.
    if (const auto s = segurar_.find(rota); resposta && s != segurar_.end() && resposta->delay.count() == 0) resposta->after(s->second);
    return resposta;
}

std::optional<ScriptedAnswer> FakeOrdemPagamento::responderAgora(const RecordedRequest& r)
{
    if (r.path.rfind(kBase, 0) != 0) return mensagem(404, "Não encontrado");
    std::string caminho = r.path.substr(kBase.size());
    std::optional<long long> idOrdem;
    std::string rota = caminho;
    // "ordemPagamento/12" becomes route "ordemPagamento" with idOrdem 12. stoll throws on text
    // that does not start with a number or is out of range, which counts as an unknown order.
    if (caminho.rfind("ordemPagamento/", 0) == 0) {
        rota = "ordemPagamento";
        try {
            idOrdem = std::stoll(caminho.substr(std::string("ordemPagamento/").size()));
        } catch (...) {
            return mensagem(404, "Ordem de pagamento não encontrada");
        }
    }
    const Json corpo = Json::parse(r.body, nullptr, false);

    std::lock_guard lock(mutex_);
    bool semPos = false, posMalTipado = false, semId = false;
    // Comes before the login and the bearer check, so a failure can be scripted for a client
    // without a valid token and for the login itself.
    if (auto f = falhaDe(r.method, rota, semPos, posMalTipado, semId)) return f;

    if (r.method == "POST" && rota == "empresa/authenticate") {
        // "idCliente" must be present even when the company has none: then it has to be an
        // explicit null. A missing "nome" or "cpfCnpj" compares as null and is refused.
        if (!corpo.is_object() || corpo.value("nome", Json()) != Json(empresa_.nome) || corpo.value("cpfCnpj", Json()) != Json(empresa_.cpfCnpj) ||
            !corpo.contains("idCliente") || corpo["idCliente"] != (empresa_.idCliente ? Json(*empresa_.idCliente) : Json(nullptr)))
            return mensagem(401, "Empresa não encontrada");
        ++autenticacoes_;
        const std::string token = "op-token-" + std::to_string(autenticacoes_);
        tokens_.insert(token);
        return json(200, Json{{"token", token}});
    }
    const std::string auth = r.header("Authorization");
    // "Bearer " is 7 characters long; what follows must be a token given out since the last
    // revogarTokens. Older tokens stay valid after a new login.
    if (auth.rfind("Bearer ", 0) != 0 || !tokens_.count(auth.substr(7))) return mensagem(401, "Token inválido");

    if (r.method == "POST" && rota == "empresa/vincularPOS") {
        if (!corpo.is_object() || !corpo.contains("codigoVinculacao") || !corpo["codigoVinculacao"].is_string())
            return mensagem(400, "Código de vinculação não informado.");
        const auto t = codigos_.find(corpo["codigoVinculacao"].get<std::string>());
        if (t == codigos_.end()) return mensagem(400, "Código de vinculação inválido ou expirado.");
        // Paired before the spoiled answers below: with semPos or posMalTipado the terminal is
        // linked although the answer lacks its id or gives it as text, "7" for 7.
        pareados_[t->second.id] = t->second;
        if (semPos) return json(200, Json{{"ok", true}});
        Json pos{{"id", t->second.id}, {"nome", t->second.nome}, {"serial", t->second.serial}};
        if (posMalTipado) pos["id"] = std::to_string(t->second.id);
        return json(200, Json{{"pos", pos}});
    }
    if (r.method == "POST" && rota == "empresa/desvincularPOS") {
        if (!corpo.is_object() || !corpo.contains("idPOS") || !corpo["idPOS"].is_number_integer())
            return mensagem(400, "POS não informado.");
        const long long id = corpo["idPOS"].get<long long>();
        // Recorded even for a terminal that is not paired; erase then does nothing and the answer
        // is still 200.
        desvinculacoes_.push_back(id);
        pareados_.erase(id);
        return json(200, Json::object());
    }
    if (r.method == "POST" && rota == "ordemPagamento" && !idOrdem) {
        if (auto e = conferirOrdem(corpo)) {
            recusas_.push_back(*e);
            return mensagem(400, "Ordem de pagamento inválida: " + *e);
        }
        const auto pos = pareados_.find(corpo["idPOS"].get<long long>());
        if (pos == pareados_.end()) {
            recusas_.push_back("POS não vinculado");
            return mensagem(400, "POS não vinculado à empresa.");
        }
        Json guardada = corpo;
        const long long id = proximaOrdem_++;
        // Overwrites the id the client sent, null or not.
        guardada["id"] = id;
        guardada["pos"] = Json{{"id", pos->second.id}, {"nome", pos->second.nome}, {"serial", pos->second.serial}};
        ordens_[id] = guardada.dump();
        // Erased after storing: the order exists with its id, and just the answer lacks it.
        if (semId) guardada.erase("id");
        return json(200, guardada);
    }
    if (rota == "ordemPagamento" && idOrdem) {
        const auto o = ordens_.find(*idOrdem);
        // A withdrawn order stays in ordens_ for the test to read, but over HTTP it is gone: GET
        // and a second DELETE both get 404.
        if (o == ordens_.end() || retiradas_.count(*idOrdem)) return mensagem(404, "Ordem de pagamento não encontrada");
        if (r.method == "GET") return ScriptedAnswer(200, o->second);
        if (r.method == "DELETE") {
            retiradas_.insert(*idOrdem);
            return ScriptedAnswer(204, "");
        }
    }
    return mensagem(404, "Não encontrado");
}

// Needs a JSON array, as the loop walks its elements; pagamentoCartao gives one element, without
// the brackets. Repeated calls append payments and set dataHoraFinalizada anew. Throws when the
// order is unknown.
void FakeOrdemPagamento::pagar(long long idOrdem, const std::string& pagamentosJson)
{
    std::lock_guard lock(mutex_);
    auto o = ordens_.find(idOrdem);
    if (o == ordens_.end()) throw std::runtime_error("ordem desconhecida");
    Json ordem = Json::parse(o->second);
    Json pagamentos = Json::parse(pagamentosJson);
    for (Json& p : pagamentos) {
        // A number is drawn for each payment, even one with its own id. Just the missing fields
        // are filled, so a test can fix their values itself. With the counter at 3, a bare payment
        // gets id 3, and its transaction gets id 3 and idPagamento 3.
        const long long id = proximoPagamento_++;
        if (!p.contains("id")) p["id"] = id;
        if (!p.contains("idOrdemPagamento")) p["idOrdemPagamento"] = idOrdem;
        if (!p.contains("dataHoraPagamento")) p["dataHoraPagamento"] = agora();
        if (p.contains("transacao") && p["transacao"].is_object()) {
            if (!p["transacao"].contains("id")) p["transacao"]["id"] = id;
            if (!p["transacao"].contains("idPagamento")) p["transacao"]["idPagamento"] = id;
        }
        ordem["pagamentos"].push_back(p);
    }
    ordem["dataHoraFinalizada"] = agora();
    o->second = ordem.dump();
}

// Builds one payment as text for pagar, which fills the ids left out here. The transaction's codes
// derive from nsu: "123" gives "TX-123" and "CT-123".
std::string FakeOrdemPagamento::pagamentoCartao(const std::string& forma, double valor, int tipoParcelamento, int parcelas,
                                                const std::string& nsu, const std::string& autorizacao,
                                                const std::string& serialDispositivo, const std::string& adquirente, bool cancelado)
{
    Json t{{"idTransacaoPOS", "TX-" + nsu}, {"codigoAutorizacao", autorizacao}, {"codigoTransacao", "CT-" + nsu},
           {"valor", valor},             {"nsu", nsu},                       {"tipoParcelamento", tipoParcelamento},
           {"parcelas", parcelas},       {"cnpjInstituicaoFinanceira", "16501555000157"}, {"nomeAdquirente", adquirente},
           {"bandeiraCartao", 2},        {"serialDispositivo", serialDispositivo}};
    Json p{{"transacao", t}, {"formaPagamento", forma}, {"valor", valor}};
    p["dataHoraCancelamento"] = cancelado ? Json(agora()) : Json(nullptr);
    return p.dump();
}

// Counts the logins that got a token; refused ones and those met by a scripted failure are not in
// it.
int FakeOrdemPagamento::autenticacoes() const
{
    std::lock_guard lock(mutex_);
    return autenticacoes_;
}

std::vector<long long> FakeOrdemPagamento::pareados() const
{
    std::lock_guard lock(mutex_);
    std::vector<long long> v;
    for (const auto& [id, t] : pareados_) v.push_back(id);
    return v;
}

// The history of accepted unlink requests, repeats included, whereas pareados shows the terminals
// linked at this moment.
std::vector<long long> FakeOrdemPagamento::desvinculacoes() const
{
    std::lock_guard lock(mutex_);
    return desvinculacoes_;
}

std::vector<std::string> FakeOrdemPagamento::ordens() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> v;
    for (const auto& [id, o] : ordens_) v.push_back(o);
    return v;
}

// Empty when no order has that id; a withdrawn one is still returned, with the payments added so
// far.
std::optional<std::string> FakeOrdemPagamento::ordem(long long id) const
{
    std::lock_guard lock(mutex_);
    const auto o = ordens_.find(id);
    if (o == ordens_.end()) return std::nullopt;
    return o->second;
}

bool FakeOrdemPagamento::retirada(long long id) const
{
    std::lock_guard lock(mutex_);
    return retiradas_.count(id) > 0;
}

// Holds orders refused for their content or for an unpaired terminal; scripted failures and 401
// answers leave no entry.
std::vector<std::string> FakeOrdemPagamento::recusas() const
{
    std::lock_guard lock(mutex_);
    return recusas_;
}

}  // namespace test_support
