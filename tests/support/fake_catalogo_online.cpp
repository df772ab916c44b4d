/*
 * Answers catalogue requests from in-memory maps of subdomain owners and orders, so a client can
 * be run against a service that remembers what it was told. The constructor makes atender the
 * responder of the embedded FakeHttpServer; it checks path and key, then looks for a scripted
 * fault, and only then reaches the routes that read or change the maps. Tests set up and inspect
 * the same state through the public methods while the server runs atender, so both sides take
 * mutex_. The published configuration stands apart: it is read from the centralised base on
 * request, and no route uses it.
 */
#include "fake_catalogo_online.h"

#include <nlohmann/json.hpp>

#include "fake_base_centralizada.h"

namespace test_support {

namespace {

using Json = nlohmann::json;

// url() ends in a slash, so a client that appends "/v1/..." sends two, while the prefix tests
// expect one. For example, "//v1//domains" becomes "/v1/domains".
std::string semBarrasRepetidas(const std::string& path)
{
    std::string out;
    for (char c : path) {
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out += c;
    }
    return out;
}

bool comeca(const std::string& texto, const std::string& prefixo) { return texto.compare(0, prefixo.size(), prefixo) == 0; }

ScriptedAnswer json(int status, const Json& j) { return ScriptedAnswer(status, j.dump()); }

}  // namespace

void FakeCatalogoOnline::lerConfiguracoesDe(const FakeBaseCentralizada* base)
{
    std::lock_guard lock(mutex_);
    base_ = base;
}

std::optional<std::string> FakeCatalogoOnline::configuracaoPublicada(const std::string& subdominio) const
{
    // Only the pointer is read under the lock; the base is then searched without holding mutex_.
    // The base is not owned and has to outlive these calls.
    const FakeBaseCentralizada* base = nullptr;
    {
        std::lock_guard lock(mutex_);
        base = base_;
    }
    if (!base) return std::nullopt;
    for (const auto& [id, texto] : base->registros("config_catalogo")) {
        // With exceptions off, broken text parses to a discarded value, which fails is_object and
        // is skipped. The contains checks come first because operator[] on a const Json needs an
        // existing key.
        const Json j = Json::parse(texto, nullptr, false);
        if (!j.is_object() || !j.contains("subdominio") || !j["subdominio"].is_string()) continue;
        if (j.contains("dataHoraDeletado") && !j["dataHoraDeletado"].is_null()) continue;
        if (j["subdominio"].get<std::string>() == subdominio) return texto;
    }
    return std::nullopt;
}

FakeCatalogoOnline::FakeCatalogoOnline(std::string chave) : chave_(std::move(chave)), http_(std::make_unique<FakeHttpServer>())
{
    http_->setResponder([this](const RecordedRequest& r) { return atender(r); });
}

FakeCatalogoOnline::~FakeCatalogoOnline() = default;

std::string FakeCatalogoOnline::url() const { return http_->baseUrl() + "/"; }

void FakeCatalogoOnline::disponibilidadeEmData(bool sim)
{
    std::lock_guard lock(mutex_);
    emData_ = sim;
}
void FakeCatalogoOnline::disponibilidadeSemCampo(bool sim)
{
    std::lock_guard lock(mutex_);
    semCampo_ = sim;
}
void FakeCatalogoOnline::registroSemSubdominio(bool sim)
{
    std::lock_guard lock(mutex_);
    semSubdominio_ = sim;
}
// Faults are kept in the order given and atender takes the first match, so two one-time faults on
// a route play one after the other.
void FakeCatalogoOnline::falhar(const std::string& metodo, const std::string& prefixo, ScriptedAnswer resposta, int vezes)
{
    std::lock_guard lock(mutex_);
    falhas_.push_back({metodo, prefixo, std::move(resposta), vezes});
}
void FakeCatalogoOnline::segurar(const std::string& metodo, const std::string& prefixo, std::chrono::milliseconds atraso)
{
    std::lock_guard lock(mutex_);
    seguros_.push_back({{metodo, prefixo}, atraso});
}
void FakeCatalogoOnline::ocupar(const std::string& subdominio, const std::string& cpfCnpj)
{
    std::lock_guard lock(mutex_);
    donos_[subdominio] = cpfCnpj;
}
std::optional<std::string> FakeCatalogoOnline::dono(const std::string& subdominio) const
{
    std::lock_guard lock(mutex_);
    auto it = donos_.find(subdominio);
    if (it == donos_.end()) return std::nullopt;
    return it->second;
}
std::map<std::string, std::string> FakeCatalogoOnline::subdominios() const
{
    std::lock_guard lock(mutex_);
    return donos_;
}
void FakeCatalogoOnline::colocarPedido(const std::string& subdominio, long long id, const std::string& pedidoJson)
{
    std::lock_guard lock(mutex_);
    pedidos_[subdominio][id] = pedidoJson;
}
void FakeCatalogoOnline::proximaRespostaPedidos(const std::string& corpoJson)
{
    std::lock_guard lock(mutex_);
    respostasPedidos_.push_back(corpoJson);
}

std::vector<RecordedRequest> FakeCatalogoOnline::requests() const { return http_->requests(); }

std::vector<RecordedRequest> FakeCatalogoOnline::requests(const std::string& metodo, const std::string& prefixo) const
{
    std::vector<RecordedRequest> out;
    for (auto& r : http_->requests())
        if (r.method == metodo && comeca(semBarrasRepetidas(r.path), "/v1/" + prefixo)) out.push_back(r);
    return out;
}

std::optional<ScriptedAnswer> FakeCatalogoOnline::atender(const RecordedRequest& req)
{
    const std::string path = semBarrasRepetidas(req.path);
    if (!comeca(path, "/v1/")) return ScriptedAnswer(404, "", "text/plain");
    if (req.header("key") != chave_) return json(401, Json{{"message", "chave inválida"}});
    const std::string resto = path.substr(4);
    std::lock_guard lock(mutex_);
    std::chrono::milliseconds atraso{0};
    // There is no break: when several holds match, the last one added sets the delay.
    for (const auto& [rota, d] : seguros_)
        if (rota.first == req.method && comeca(resto, rota.second)) atraso = d;
    for (auto it = falhas_.begin(); it != falhas_.end(); ++it) {
        if (it->metodo != req.method || !comeca(resto, it->prefixo)) continue;
        ScriptedAnswer r = it->resposta;
        // With vezes 2, the first match lowers it to 1 and the second to 0, which removes the
        // fault; a starting 0 skips the countdown and stays. The answer is copied beforehand
        // because erase destroys the entry.
        if (it->vezes > 0 && --it->vezes == 0) falhas_.erase(it);
        if (atraso.count() && !r.delay.count()) r.after(atraso);
        return r;
    }
    // The hold is only noted in the answer; FakeHttpServer sleeps after atender has returned and
    // released mutex_, so a held route does not block the others.
    auto segurado = [&](ScriptedAnswer a) {
        if (atraso.count()) a.after(atraso);
        return a;
    };
    // An empty body becomes JSON null and a malformed one a discarded value; neither is an object,
    // so the routes can reject both with is_object.
    const Json corpo = Json::parse(req.body.empty() ? "null" : req.body, nullptr, false);

    if (req.method == "GET" && comeca(resto, "domains/available/")) {
        const std::string sub = resto.substr(std::string("domains/available/").size());
        auto it = donos_.find(sub);
        const bool livre = it == donos_.end() || it->second == req.header("cnpj");
        Json r = semCampo_ ? Json{{"disponivel", livre}} : Json{{"available", livre}};
        return segurado(json(200, emData_ ? Json{{"data", r}} : r));
    }
    if (req.method == "POST" && resto == "domains") {
        if (!corpo.is_object() || !corpo.contains("Subdominio") || !corpo["Subdominio"].is_string())
            return json(400, Json{{"message", "Subdominio obrigatório"}});
        const std::string sub = corpo["Subdominio"].get<std::string>();
        const std::string cnpj = corpo.contains("CpfCnpj") && corpo["CpfCnpj"].is_string() ? corpo["CpfCnpj"].get<std::string>() : "";
        auto it = donos_.find(sub);
        if (it != donos_.end() && it->second != cnpj) return json(409, Json{{"message", "subdomínio em uso"}});
        // The owner is stored before the 204 variant is chosen, so the registration counts even
        // when the answer lacks the subdomain.
        donos_[sub] = cnpj;
        if (semSubdominio_) return segurado(ScriptedAnswer(204, "", "application/json"));
        return segurado(json(200, Json{{"Subdominio", sub}, {"BaseUrl", corpo.value("BaseUrl", "")}}));
    }
    if (req.method == "DELETE" && comeca(resto, "domains/")) {
        const std::string sub = resto.substr(std::string("domains/").size());
        const std::string cnpj = corpo.is_object() && corpo.contains("CpfCnpj") && corpo["CpfCnpj"].is_string()
                                     ? corpo["CpfCnpj"].get<std::string>()
                                     : "";
        auto it = donos_.find(sub);
        if (it == donos_.end() || it->second != cnpj) return segurado(json(404, Json{{"message", "não encontrado"}}));
        donos_.erase(it);
        return segurado(json(200, Json{{"Subdominio", sub}}));
    }
    if (req.method == "GET" && comeca(resto, "integracoes/novosPedidos/")) {
        // integracoes/novosPedidos/<sub>/ultimoPedidoImportado/<n>
        const std::string depois = resto.substr(std::string("integracoes/novosPedidos/").size());
        // For "loja/ultimoPedidoImportado/10" the slash is at 4 and marca has 23 characters, so
        // the number starts at 27 and n is 10.
        const auto barra = depois.find('/');
        if (barra == std::string::npos) return json(404, Json{{"message", "rota"}});
        const std::string sub = depois.substr(0, barra);
        const std::string marca = "/ultimoPedidoImportado/";
        if (depois.compare(barra, marca.size(), marca) != 0) return json(404, Json{{"message", "rota"}});
        const long long n = std::stoll(depois.substr(barra + marca.size()));
        // A queued reply goes to whichever subdomain asks next, whatever its n, and is used once.
        if (!respostasPedidos_.empty()) {
            std::string r = respostasPedidos_.front();
            respostasPedidos_.pop_front();
            return segurado(ScriptedAnswer(200, r));
        }
        Json lista = Json::array();
        // The inner map is sorted by id, so orders leave in ascending order; with n = 10, id 10 is
        // left out and 11 is sent. The text goes in as a JSON string, not as a nested object.
        for (const auto& [id, texto] : pedidos_[sub])
            if (id > n) lista.push_back(Json{{"Pedido", texto}});
        if (lista.empty()) return segurado(ScriptedAnswer(204, "", "application/json"));
        // With its charset, as the catalogue sends it: the test server then sends it as is
        // instead of spending longer than the intake itself compressing it at its top level.
        return segurado(ScriptedAnswer(200, lista.dump(), "application/json; charset=utf-8"));
    }
    // Nothing is removed from pedidos_: the order is still listed for a smaller n, and a test sees
    // the deletion through requests().
    if (req.method == "DELETE" && comeca(resto, "pedidos/")) return segurado(json(200, Json{{"ok", true}}));
    return json(404, Json{{"message", "rota desconhecida"}});
}

}  // namespace test_support
