#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fake_http_server.h"

namespace test_support {

// The maker's device-linking service on 127.0.0.1 over HTTPS (test CA): POST
// "<prefix>/v1/vinculacao-aplicativo" only. "Chave" must be the test key (else 401 {"message"}),
// the body's keys and JSON types are checked (else 400 {"message"}). A code becomes known when a
// device of that app shows it (`mostrarCodigo`); a known code answers 200 with a fresh binding id
// once, an unknown or used one 404 {"message"}. Every request is recorded.
class FakeVinculacao {
public:
    struct Opcoes {
        std::string chave = "chave-vinc";
        std::string prefixo = "/vinc/api";
        const TestCa* ca = nullptr;  // sharedCa() when null
    };
    // One scripted answer, in place of the service's, for the next request.
    enum class Falha { semConteudo, erroInterno, depoisDoTempo, corpoInterrompido, jsonMalformado, idNumerico };

    FakeVinculacao();
    explicit FakeVinculacao(Opcoes opcoes);
    ~FakeVinculacao();

    // What VINCULACAO_API_URL holds: "https://127.0.0.1:<port><prefix>/".
    std::string url() const;
    // A device of the app ("AplicativoVinculado": 2 weighing, 3 price check) shows `codigo`.
    void mostrarCodigo(int aplicativoVinculado, const std::string& codigo);
    // {"data": {...}} instead of the bare object.
    void responderEmData(bool sim);
    // `atraso` is how late `depoisDoTempo` answers.
    void falharProxima(Falha falha, std::chrono::milliseconds atraso = std::chrono::milliseconds(0));

    std::vector<RecordedRequest> requests() const;
    size_t pedidos() const;
    // The binding ids handed out, in order.
    std::vector<std::string> vinculacoes() const;

private:
    ScriptedAnswer atender(const RecordedRequest& r);

    Opcoes opcoes_;
    std::unique_ptr<FakeHttpServer> servidor_;
    mutable std::mutex mutex_;
    std::set<std::pair<int, std::string>> codigos_;
    std::vector<std::string> vinculacoes_;
    std::optional<std::pair<Falha, std::chrono::milliseconds>> falha_;
    bool emData_ = false;
};

}  // namespace test_support
