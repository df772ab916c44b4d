#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "fake_http_server.h"

namespace test_support {

// The maker's product lookup service on 127.0.0.1 over HTTPS (certificate of the shared test CA):
// GET "/v1/produtos/consulta/<UF>/<barcode>" only, the header "token" checked (401 otherwise),
// answers from fixtures by state and barcode, wrapped in {"data": ...} or bare. Scripted
// failures are used once each, in order, before the natural answer. Every request is recorded
// with its path segments decoded one by one.
class FakeProdutoApi {
public:
    enum class Falha {
        semConteudo204,
        naoEncontrado404,
        erro500,
        pendurar,        // answers only after `espera` (`corpoTexto`, else "{}")
        cortarCorpo,     // announces a body and closes the connection
        jsonMalformado,  // 200 with a body that is not JSON
        corpo,           // 200 with `corpoTexto` as it is (a wrong JSON type, say)
    };
    struct Roteiro {
        Falha falha;
        std::string corpoTexto = {};
        std::chrono::milliseconds espera{0};
    };

    explicit FakeProdutoApi(std::string token);

    // "https://127.0.0.1:<port>/" (the client appends "v1/").
    std::string baseUrl() const { return server_.baseUrl() + "/"; }
    void produto(const std::string& uf, const std::string& codigo, std::string json);
    // Wrap answers in {"data": ...} (the default) or send the bare object.
    void envelopar(bool sim);
    void falhar(Roteiro r);
    // Decoded segments after "/v1/" of each request, in order.
    std::vector<std::vector<std::string>> segmentos() const;
    std::vector<RecordedRequest> requests() const { return server_.requests(); }

private:
    std::optional<ScriptedAnswer> responder(const RecordedRequest& r);

    FakeHttpServer server_;
    std::string token_;
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, std::string> produtos_;
    bool envelope_ = true;
    std::deque<Roteiro> falhas_;
    std::vector<std::vector<std::string>> segmentos_;
};

}  // namespace test_support
