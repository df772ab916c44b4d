#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fake_http_server.h"
#include "test_pki.h"

namespace test_support {

// The payment-order service on 127.0.0.1 over HTTPS (certificate of the shared test CA), base
// ".../api", JSON both ways. Stateful: the company signs in with its public identifiers and gets
// a bearer token that every other call must carry; terminals are paired by their codes; orders
// posted for a paired terminal are kept, read back, paid by that terminal or withdrawn. Each
// route takes scripted failures, used once each in order, before its natural answer. Every
// request is recorded (`http().requests()`).
class FakeOrdemPagamento {
public:
    struct Empresa {
        std::string nome;
        std::string cpfCnpj;
        // The customer number the company signs in with; none: it must come as null.
        std::optional<long long> idCliente;
    };
    struct Terminal {
        long long id = 0;
        std::string nome;
        std::string serial;
    };
    enum class Falha {
        nao401,          // 401 once (the token looks refused; a new sign-in is expected)
        erro500,         // 500 {"message": ...}
        jsonMalformado,  // 200 with a body that is not JSON
        cortar,          // announces a body and drops the connection
        atrasar,         // answers only after `espera` (past the client's time-out)
        semPos,          // pairing: the answer without "pos"
        posMalTipado,    // pairing: "pos"."id" as text
        semId,           // order: the stored order answered without "id"
    };

    explicit FakeOrdemPagamento(Empresa empresa, const TestCa& ca = sharedCa());
    ~FakeOrdemPagamento();
    FakeOrdemPagamento(const FakeOrdemPagamento&) = delete;
    FakeOrdemPagamento& operator=(const FakeOrdemPagamento&) = delete;

    std::string baseUrl() const;  // https://127.0.0.1:<port>/api
    FakeHttpServer& http() { return http_; }

    // A terminal showing that pairing code.
    void terminal(const std::string& codigo, Terminal t);
    // `rota` is the path under the base without the id ("ordemPagamento", "empresa/vincularPOS").
    void falhar(const std::string& metodo, const std::string& rota, Falha falha,
                std::chrono::milliseconds espera = std::chrono::milliseconds(0));
    // The route's natural answers go out only `espera` after its effect took place (a client
    // killed while it waits has paired or unpaired at the service without hearing it).
    void segurarResposta(const std::string& rota, std::chrono::milliseconds espera);
    // Every token given so far is refused from now on.
    void revogarTokens();

    // ---- the terminal's side ----
    // The terminal pays the order: the payments (JSON objects; "id", "idOrdemPagamento" and the
    // times are filled when absent) and "dataHoraFinalizada".
    void pagar(long long idOrdem, const std::string& pagamentosJson);
    // A payment built as a terminal reports a card charge.
    static std::string pagamentoCartao(const std::string& forma, double valor, int tipoParcelamento, int parcelas,
                                       const std::string& nsu, const std::string& autorizacao, const std::string& serialDispositivo,
                                       const std::string& adquirente = "Stone", bool cancelado = false);

    // ---- what it saw ----
    int autenticacoes() const;
    std::vector<long long> pareados() const;      // ids of the terminals paired now
    std::vector<long long> desvinculacoes() const;  // every "idPOS" unpaired, in order
    // The orders posted, as stored (JSON text with "id"); withdrawn ones too.
    std::vector<std::string> ordens() const;
    std::optional<std::string> ordem(long long id) const;
    bool retirada(long long id) const;
    // Why posted orders were refused (a key missing, out of order or mistyped), in order.
    std::vector<std::string> recusas() const;

private:
    struct Roteiro {
        Falha falha;
        std::chrono::milliseconds espera;
    };
    std::optional<ScriptedAnswer> responder(const RecordedRequest& r);
    std::optional<ScriptedAnswer> responderAgora(const RecordedRequest& r);
    std::optional<ScriptedAnswer> falhaDe(const std::string& metodo, const std::string& rota, bool& semPos, bool& posMalTipado,
                                          bool& semId);

    Empresa empresa_;
    mutable std::mutex mutex_;
    std::map<std::string, Terminal> codigos_;
    std::map<long long, Terminal> pareados_;
    std::vector<long long> desvinculacoes_;
    std::set<std::string> tokens_;
    int autenticacoes_ = 0;
    std::map<std::pair<std::string, std::string>, std::deque<Roteiro>> falhas_;
    std::map<std::string, std::chrono::milliseconds> segurar_;
    std::map<long long, std::string> ordens_;
    std::set<long long> retiradas_;
    std::vector<std::string> recusas_;
    long long proximaOrdem_ = 5001;
    long long proximoPagamento_ = 9001;
    FakeHttpServer http_;
};

}  // namespace test_support
