/*
 * Answers analytics requests over HTTPS and keeps what arrived. Each request passes through
 * responder, which checks it, picks the answer and notes its status; recebidos later joins
 * requests and statuses by position. Stopping the server moves its requests to anteriores_, so the
 * history outlives a restart. mutex_ guards the history, the statuses and the scripted failures.
 */
#include "fake_analytics.h"

#include <algorithm>
#include <thread>

namespace test_support {

namespace {
constexpr const char* kBase = "/api/";
}

FakeAnalytics::FakeAnalytics() { religar(); }

FakeAnalytics::~FakeAnalytics() = default;

// The port obtained the first time is kept in port_ and asked for again, so the address from
// baseUrl stays good after a stop.
void FakeAnalytics::religar()
{
    if (server_) return;
    TlsOptions tls;
    tls.port = port_;
    tls.tcpNoDelay = true;
    server_ = std::make_unique<FakeHttpServer>(tls);
    port_ = server_->port();
    server_->setResponder([this](const RecordedRequest& pedido) { return responder(pedido); });
}

void FakeAnalytics::desligar()
{
    if (!server_) return;
    // Copied before the reset, because the recorded requests go away with the server.
    std::vector<RecordedRequest> feitos = server_->requests();
    server_.reset();
    std::lock_guard lock(mutex_);
    // Requests already forgotten are left out: with 5 recorded and pulados_ at 2, the last 3 join
    // the history. The count then restarts, as it refers to the running server only.
    feitos.erase(feitos.begin(), feitos.begin() + std::ptrdiff_t(std::min(pulados_, feitos.size())));
    pulados_ = 0;
    anteriores_.insert(anteriores_.end(), feitos.begin(), feitos.end());
}

void FakeAnalytics::limparHistorico()
{
    // While listening, what the server recorded so far is skipped rather than restarting it:
    // a restart breaks the sender's kept connection, which then waits out its retry.
    const size_t feitos = server_ ? server_->requests().size() : 0;
    std::lock_guard lock(mutex_);
    anteriores_.clear();
    // Cleared along with the requests, or the positions of the two lists would no longer match.
    // Scripted failures not yet used stay queued.
    status_.clear();
    pulados_ = feitos;
}

std::string FakeAnalytics::baseUrl() const { return "https://127.0.0.1:" + std::to_string(port_) + kBase; }

std::string FakeAnalytics::caPem() const { return sharedCa().certPem(); }

void FakeAnalytics::falhar(Falha falha, int vezes)
{
    std::lock_guard lock(mutex_);
    for (int i = 0; i < vezes; ++i) falhas_.push_back(falha);
}

// The checks come before a failure is taken from the queue, so a rejected request uses none up.
// Each path ends in responde, which adds the one status per request that recebidos relies on.
std::optional<ScriptedAnswer> FakeAnalytics::responder(const RecordedRequest& pedido)
{
    // Takes the mutex itself, so it must be called with the mutex free; that is why the block
    // reading falhas_ closes first.
    auto responde = [&](ScriptedAnswer a) {
        std::lock_guard lock(mutex_);
        status_.push_back(a.status);
        return std::optional<ScriptedAnswer>(std::move(a));
    };
    const std::string base = kBase;
    const bool rota = pedido.method == "POST" &&
                      (pedido.path == base + "Main/Inserir" || pedido.path == base + "Main/Erro");
    if (!rota) return responde(ScriptedAnswer(404, "", "text/plain"));
    if (pedido.header("Chave") != kChave) return responde(ScriptedAnswer(401, R"({"mensagem":"Chave inválida"})"));
    if (pedido.header("accept") != "*" || pedido.header("Content-Type") != "application/json")
        return responde(ScriptedAnswer(400, R"({"mensagem":"Cabeçalhos inválidos"})"));
    std::optional<Falha> falha;
    {
        std::lock_guard lock(mutex_);
        if (!falhas_.empty()) {
            falha = falhas_.front();
            falhas_.pop_front();
        }
    }
    if (falha == Falha::lento) return responde(ScriptedAnswer(200, "{}").after(lentidao_));
    if (falha == Falha::erro500) return responde(ScriptedAnswer(500, R"({"mensagem":"Erro interno"})"));
    if (falha == Falha::cortada) return responde(ScriptedAnswer(200, "{}").dropped());
    return responde(ScriptedAnswer(200, "{}"));
}

std::vector<FakeAnalytics::Recebido> FakeAnalytics::recebidos() const
{
    std::vector<RecordedRequest> pedidos;
    std::vector<int> status;
    {
        std::lock_guard lock(mutex_);
        pedidos = anteriores_;
        status = status_;
    }
    if (server_) {
        std::vector<RecordedRequest> atuais = server_->requests();
        size_t pulados;
        {
            std::lock_guard lock(mutex_);
            pulados = std::min(pulados_, atuais.size());
        }
        pedidos.insert(pedidos.end(), atuais.begin() + std::ptrdiff_t(pulados), atuais.end());
    }
    std::vector<Recebido> r;
    for (size_t i = 0; i < pedidos.size(); ++i) {
        Recebido x;
        x.pedido = pedidos[i];
        x.caminho = pedidos[i].path.rfind(kBase, 0) == 0 ? pedidos[i].path.substr(std::string(kBase).size()) : pedidos[i].path;
        // A request whose answer has not been chosen yet has no status and shows 0.
        x.status = i < status.size() ? status[i] : 0;
        // Parsing without exceptions marks a bad body as discarded, which becomes null below.
        x.corpo = nlohmann::ordered_json::parse(pedidos[i].body, nullptr, false);
        if (x.corpo.is_discarded()) x.corpo = nullptr;
        r.push_back(std::move(x));
    }
    return r;
}

std::vector<FakeAnalytics::Recebido> FakeAnalytics::validos() const
{
    std::vector<Recebido> r;
    for (Recebido& x : recebidos())
        if (x.status == 200) r.push_back(std::move(x));
    return r;
}

// Counts every request, rejected ones too. The last look after the deadline means a limit of zero
// still checks once.
bool FakeAnalytics::aguardar(size_t quantos, std::chrono::milliseconds limite) const
{
    const auto fim = std::chrono::steady_clock::now() + limite;
    while (std::chrono::steady_clock::now() < fim) {
        if (recebidos().size() >= quantos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return recebidos().size() >= quantos;
}

}  // namespace test_support
