#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fake_http_server.h"

namespace test_support {

// The maker's analytics service on 127.0.0.1 over HTTPS (certificate of the shared test CA):
// POST "<base>Main/Inserir" and "<base>Main/Erro", checking "accept: *", the key in "Chave"
// (401 when wrong) and "Content-Type: application/json" (400 otherwise). Every request is kept
// with its body as sent, key order included. Scripted failures are used once each, in order.
class FakeAnalytics {
public:
    enum class Falha {
        lento,      // answers only after `lentidao`, past the client's time-out
        erro500,
        cortada,    // announces an answer and closes the connection before it
    };
    struct Recebido {
        std::string caminho;    // "Main/Inserir" or "Main/Erro", without the base
        int status = 0;         // what the fake answered
        RecordedRequest pedido;
        nlohmann::ordered_json corpo;   // null when the body was no JSON
    };

    static constexpr const char* kChave = "5f2b9c0e7a41d6e3b8f09a1c2d3e4f5a6b7c8d9e0f1a2b3c4d5e6f708192a3b4";

    FakeAnalytics();
    ~FakeAnalytics();

    std::string baseUrl() const;    // "https://127.0.0.1:<port>/api/"
    std::string caPem() const;      // the CA that signed its certificate
    int port() const { return port_; }

    void falhar(Falha falha, int vezes = 1);
    void setLentidao(std::chrono::milliseconds d) { lentidao_ = d; }
    // Stops listening (connections are refused) and starts again on the same port.
    void desligar();
    void religar();
    void limparHistorico();   // forgets what arrived so far

    std::vector<Recebido> recebidos() const;
    std::vector<Recebido> validos() const;   // those answered 200
    bool aguardar(size_t quantos, std::chrono::milliseconds limite = std::chrono::seconds(10)) const;

private:
    std::optional<ScriptedAnswer> responder(const RecordedRequest& pedido);

    std::unique_ptr<FakeHttpServer> server_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::deque<Falha> falhas_;
    std::vector<int> status_;   // per request of every server so far
    std::vector<RecordedRequest> anteriores_;   // of servers already stopped
    size_t pulados_ = 0;   // requests of the running server that were forgotten
    std::chrono::milliseconds lentidao_{1500};
};

}  // namespace test_support
