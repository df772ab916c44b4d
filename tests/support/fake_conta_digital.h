#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fake_http_server.h"

namespace test_support {

// The digital-account service on 127.0.0.1, plain HTTP, under "/api".
//
// POST "/api/aplicativo/registrar" {"nome","cpf_cnpj","short_token"} with "Authorization: Bearer "
// (nothing after the blank, 401 otherwise): a known code answers {"token"} (or {"data":{"token"}}
// when `emData`), an unknown one 400 {"message"}; 400 as well for a body that lacks a member.
// GET "/api/usuario/saldo" with "Authorization: Bearer <a token it gave or was told>" (401
// otherwise) answers {"saldo_disponivel","saldo_a_receber"} as set.
class FakeContaDigital {
public:
    FakeContaDigital();
    ~FakeContaDigital();
    FakeContaDigital(const FakeContaDigital&) = delete;
    FakeContaDigital& operator=(const FakeContaDigital&) = delete;

    // What CONTA_DIGITAL_URL holds: "http://127.0.0.1:<port>/".
    std::string url() const;

    // A code the panel generated, and the token it gives.
    void codigo(const std::string& shortToken, const std::string& token);
    void emData(bool sim);
    // A token known without registration.
    void aceitarToken(const std::string& token);
    // The two balance members as JSON texts ("12.5", "\"3.40\"", "null"); std::nullopt leaves one out.
    void saldo(std::optional<std::string> disponivel, std::optional<std::string> aReceber);
    // The next answer on that method and path, once, whatever the state says (204, 500, a delay...).
    void proxima(const std::string& metodo, const std::string& path, ScriptedAnswer resposta);

    std::vector<RecordedRequest> requests() const;

private:
    std::optional<ScriptedAnswer> atender(const RecordedRequest& req);

    std::unique_ptr<FakeHttpServer> http_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> codigos_;
    std::vector<std::string> tokens_;
    bool emData_ = false;
    std::optional<std::string> disponivel_ = "0";
    std::optional<std::string> aReceber_ = "0";
    std::map<std::pair<std::string, std::string>, ScriptedAnswer> proximas_;
};

}  // namespace test_support
