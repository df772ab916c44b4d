#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fake_http_server.h"
#include "test_pki.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace test_support {

// The marketplace's merchant API on 127.0.0.1 over HTTPS (certificate of the shared test CA):
// the OAuth user-code flow and token renewal, bearer checks on every other route, merchants with
// their details and status. Stateful: codes are single-use, access tokens expire on the fake's
// own clock, refresh tokens rotate or stay as scripted. Each route takes scripted failures, used
// once each in order, before its natural answer. Every request is recorded. Later marketplace
// routes (orders, events, catalogue) are added with `rota`.
class FakeIFood {
public:
    struct Cliente {
        std::string clientId;
        std::string clientSecret;
    };
    struct Tokens {
        std::string accessToken;
        std::string refreshToken;
    };
    struct Merchant {
        std::string id;
        std::string name;
        std::string corporateName;
        // The answers of ".../:id" and ".../:id/status", JSON text; a default of each otherwise.
        std::string detalhes;
        std::string status;
    };

    enum class Falha {
        nao401,          // 401 with an "error" object, once (the token looks refused)
        proibido403,     // 403 {"error":{"code":"Forbidden",...}}
        naoEncontrado404,  // 404 {"error":{"code": <codigo>, "message": <mensagem>}}
        conflito409,     // 409 {"error":{"code":"Conflict",...}}
        invalido422,     // 422 bare {"code": <codigo>}
        muitas429,
        erro500,
        indisponivel503,
        gateway504,
        semConteudo204,
        pendurar,        // answers only after `espera` (past the client's time-out)
        cortarCorpo,     // announces a body and closes the connection half-way
        jsonMalformado,  // 200 with a body that is not JSON
        corpo,           // 200 (or `status`) with `corpoTexto` as it is
        recusado400,     // 400 {"error":{"code": <codigo>, "message": <mensagem>}}
    };
    struct Roteiro {
        Falha falha;
        std::string codigo;      // for 404 and 422
        std::string mensagem;    // for 404
        std::string corpoTexto;  // for `corpo`
        int status = 200;        // for `corpo`
        std::chrono::milliseconds espera{0};
    };

    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    explicit FakeIFood(const TestCa& ca = sharedCa());
    ~FakeIFood();
    FakeIFood(const FakeIFood&) = delete;
    FakeIFood& operator=(const FakeIFood&) = delete;

    std::string baseUrl() const;       // "https://127.0.0.1:<port>"
    std::string caPem() const;
    int port() const { return port_; }

    // The client pair the fake accepts (one is there from the start: cliente()).
    void addCliente(const Cliente& c);
    Cliente cliente() const;

    // The merchant confirmed the user code on the portal: the authorisation code it is shown.
    std::string aprovar(const std::string& userCode);
    // A pair as a sign-in would give, without the flow (to seed a stored row).
    Tokens emitirTokens();
    bool accessTokenValido(const std::string& token) const;
    bool refreshTokenValido(const std::string& token) const;
    // Every pair given out, in order (a stored pair must be one of them, never a mix).
    std::vector<Tokens> paresEmitidos() const;

    // The fake's clock: codes and access tokens expire on it.
    void avancarRelogio(std::chrono::seconds s);
    void setValidadeToken(std::chrono::seconds s);
    void setValidadeCodigo(std::chrono::seconds s);
    // A renewal gives a new refresh token (and voids the old) when true, keeps it otherwise.
    void setRotacionarRefreshToken(bool rotacionar);
    // Where the user code's address points; "https://<host>/apps/code" with the fake's host by default.
    void setVerificationUrl(const std::string& url);

    void addMerchant(Merchant m);

    // Orders: GET "/order/v1.0/orders/<id>" answers the stored JSON as it is (404 "OrderNotFound"
    // for any other id); POST ".../confirm", ".../readyToPickup", ".../dispatch" and
    // ".../requestCancellation" answer 202 and move the order's state (a repeated one is 202 too).
    void addPedido(const std::string& id, const std::string& json);
    // "PLACED", then "CONFIRMED", "READY_TO_PICKUP", "DISPATCHED" or "CANCELLATION_REQUESTED";
    // empty for an unknown order.
    std::string estadoPedido(const std::string& id) const;
    // A customer's cancellation dispute: its accept or reject answers 202 once, then 422
    // {"code":"DISPUTE_ALREADY_HAS_A_SETTLEMENT"}; an unknown one 404.
    void addDisputa(const std::string& disputeId);
    // "ACCEPTED: <reason>" or "REJECTED: <reason>"; empty while open.
    std::string resolucaoDisputa(const std::string& disputeId) const;

    // Events. Placing an order stores it and adds its PLC event. The polling GET answers the
    // unacknowledged events of the merchants named in "x-polling-merchants" whose code the exact
    // types filter asks for (every code once told to ignore the filter), at most a page per
    // answer, 204 when none; the acknowledgement (202) removes the ids and counts them. The
    // order actions add their CFM, RTP and DCL events. Each returns the new event's id.
    std::string fazerPedido(const std::string& id, const std::string& json, const std::string& merchantId = "m-1");
    std::string addEvento(const std::string& code, const std::string& orderId, const std::string& merchantId = "m-1",
                          const std::string& metadata = {});
    // iFood cancels (CAN); refuses a cancellation (CARF with "CANCEL_REASON"); the customer asks
    // (HSD with "disputeId", "message", "acceptCancellationReasons", and the dispute opened);
    // the request accepted (CCA) or denied (CCD).
    std::string cancelarPedido(const std::string& orderId);
    std::string recusarCancelamento(const std::string& orderId, const std::string& motivo);
    std::string clientePedeCancelamento(const std::string& orderId, const std::string& disputeId, const std::string& mensagem);
    std::string cancelamentoAceito(const std::string& orderId);
    std::string cancelamentoNegado(const std::string& orderId);
    // The event twice in the next answers; an acknowledged one sent again.
    void repetirEvento(const std::string& eventId);
    void reenviarEvento(const std::string& eventId);
    void setIgnorarFiltro(bool ignorar);
    void setPaginaPolling(size_t maximo);
    size_t acks(const std::string& eventId) const;
    std::vector<std::string> eventosPendentes() const;

    // Scripted failures of one route (method and exact path), used once each, in order.
    void roteirizar(const std::string& method, const std::string& path, Roteiro r);
    // A route of a later marketplace part, after the bearer check.
    void rota(const std::string& method, const std::string& pathRegex, Handler h);

    std::vector<RecordedRequest> requests() const;
    size_t contar(const std::string& method, const std::string& path) const;
    bool waitForRequests(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

private:
    struct Codigo {
        std::string userCode;
        std::string verifier;
        std::string clientId;
        std::optional<std::string> authorizationCode;
        bool usado = false;
        std::chrono::seconds expira{0};
    };
    struct Acesso {
        std::chrono::seconds expira{0};
    };

    void registrar(const httplib::Request& req);
    bool aplicarRoteiro(const httplib::Request& req, httplib::Response& res);
    bool autorizado(const httplib::Request& req, httplib::Response& res);
    void userCode(const httplib::Request& req, httplib::Response& res);
    void token(const httplib::Request& req, httplib::Response& res);
    void merchants(const httplib::Request& req, httplib::Response& res);
    bool pedidos(const httplib::Request& req, httplib::Response& res);
    bool eventos(const httplib::Request& req, httplib::Response& res);
    std::string novoEvento(const std::string& code, const std::string& orderId, const std::string& merchantId, const std::string& metadata);
    Tokens novoPar(bool novoRefresh, const std::string& refreshAntigo);
    std::string gerar(const std::string& prefixo);
    std::chrono::seconds agora() const { return relogio_; }

    std::unique_ptr<httplib::Server> server_;
    std::string caPem_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::condition_variable parar_;
    bool parando_ = false;
    std::vector<RecordedRequest> requests_;
    std::vector<Cliente> clientes_;
    std::vector<Codigo> codigos_;
    std::map<std::string, Acesso> acessos_;
    std::set<std::string> refreshTokens_;
    std::vector<Tokens> emitidos_;
    std::vector<Merchant> merchants_;
    std::map<std::string, std::pair<std::string, std::string>> pedidos_;  // id -> (json, state)
    std::map<std::string, std::string> disputas_;                          // id -> resolution
    struct Evento {
        std::string id, code, fullCode, orderId, merchantId, createdAt, metadata;
    };
    std::vector<Evento> eventos_;  // unacknowledged, in order
    std::map<std::string, Evento> eventosVistos_;
    std::map<std::string, size_t> acks_;
    bool ignorarFiltro_ = false;
    size_t paginaPolling_ = 100;
    std::map<std::pair<std::string, std::string>, std::deque<Roteiro>> roteiros_;
    std::vector<std::tuple<std::string, std::string, Handler>> rotas_;
    std::chrono::seconds relogio_{0};
    std::chrono::seconds validadeToken_{21600};
    std::chrono::seconds validadeCodigo_{600};
    bool rotacionar_ = true;
    std::string verificationUrl_;
    unsigned long sequencia_ = 0;
};

}  // namespace test_support
