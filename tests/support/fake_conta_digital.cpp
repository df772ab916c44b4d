/*
 * Plays the registration and balance endpoints of a digital account from state the test sets.
 * Requests reach atender through the responder installed on the embedded FakeHttpServer; a
 * one-time answer for the method and path comes first, then the two routes, then a 404. The routes
 * are linked by tokens_: registering with a known code adds its token there, and the balance is
 * given only for a token in that list.
 */
#include "fake_conta_digital.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace test_support {

using Json = nlohmann::json;

FakeContaDigital::FakeContaDigital() : http_(std::make_unique<FakeHttpServer>())
{
    http_->setResponder([this](const RecordedRequest& r) { return atender(r); });
}

FakeContaDigital::~FakeContaDigital() = default;

std::string FakeContaDigital::url() const { return http_->baseUrl() + "/"; }

void FakeContaDigital::codigo(const std::string& shortToken, const std::string& token)
{
    std::lock_guard lock(mutex_);
    codigos_[shortToken] = token;
}
void FakeContaDigital::emData(bool sim)
{
    std::lock_guard lock(mutex_);
    emData_ = sim;
}
void FakeContaDigital::aceitarToken(const std::string& token)
{
    std::lock_guard lock(mutex_);
    tokens_.push_back(token);
}
void FakeContaDigital::saldo(std::optional<std::string> disponivel, std::optional<std::string> aReceber)
{
    std::lock_guard lock(mutex_);
    disponivel_ = std::move(disponivel);
    aReceber_ = std::move(aReceber);
}
// One answer is held per method and path, so a second call before the first is used replaces it.
void FakeContaDigital::proxima(const std::string& metodo, const std::string& path, ScriptedAnswer resposta)
{
    std::lock_guard lock(mutex_);
    proximas_[{metodo, path}] = std::move(resposta);
}
std::vector<RecordedRequest> FakeContaDigital::requests() const { return http_->requests(); }

std::optional<ScriptedAnswer> FakeContaDigital::atender(const RecordedRequest& req)
{
    std::lock_guard lock(mutex_);
    // This runs before the authorization checks and leaves the other state alone: a scripted reply
    // to a registration adds no token.
    if (auto it = proximas_.find({req.method, req.path}); it != proximas_.end()) {
        ScriptedAnswer a = it->second;
        proximas_.erase(it);
        return a;
    }
    std::string auth = req.header("Authorization");
    // A header's trailing blank does not survive the parser: "Bearer " arrives as "Bearer".
    while (!auth.empty() && auth.back() == ' ') auth.pop_back();
    auto erro = [](int status, const std::string& msg) { return ScriptedAnswer(status, Json{{"message", msg}}.dump()); };
    if (req.method == "POST" && req.path == "/api/aplicativo/registrar") {
        // Only an empty bearer passes, so "Bearer abc" gets 401 here.
        if (auth != "Bearer") return erro(401, "Unauthorized");
        const Json body = Json::parse(req.body, nullptr, false);
        if (!body.is_object() || !body.contains("nome") || !body.contains("cpf_cnpj") || !body.contains("short_token") ||
            !body["short_token"].is_string())
            return erro(400, "Requisição inválida.");
        const auto it = codigos_.find(body["short_token"].get<std::string>());
        if (it == codigos_.end()) return erro(400, "Código de ativação inválido.");
        // The token works for the balance from now on. The code stays in codigos_, so it can be
        // registered again; the duplicate token this leaves does not affect the lookup.
        tokens_.push_back(it->second);
        const Json token{{"token", it->second}};
        return ScriptedAnswer(200, (emData_ ? Json{{"data", token}} : token).dump());
    }
    if (req.method == "GET" && req.path == "/api/usuario/saldo") {
        const std::string prefixo = "Bearer ";
        // The prefix has 7 characters, so anything that short carries no token. A longer value
        // with another scheme yields an empty token below and is refused too.
        if (auth.size() <= prefixo.size()) return erro(401, "Unauthorized");
        const std::string token = auth.compare(0, prefixo.size(), prefixo) == 0 ? auth.substr(prefixo.size()) : std::string();
        if (token.empty() || std::find(tokens_.begin(), tokens_.end(), token) == tokens_.end()) return erro(401, "Unauthorized");
        std::string corpo = "{";
        // The texts are spliced in unparsed, so a test controls their exact form: 12.5 and "3.40"
        // give {"saldo_disponivel":12.5,"saldo_a_receber":"3.40"}. With both left out the body is
        // {}.
        if (disponivel_) corpo += "\"saldo_disponivel\":" + *disponivel_;
        if (aReceber_) corpo += std::string(disponivel_ ? "," : "") + "\"saldo_a_receber\":" + *aReceber_;
        corpo += "}";
        return ScriptedAnswer(200, corpo);
    }
    return erro(404, "Not found");
}

}  // namespace test_support
