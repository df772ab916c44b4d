/*
 * Serves one POST route over HTTP that trades a linking code for a random id. A test first
 * registers a code with mostrarCodigo, then points the client at url(); the server hands each
 * request to atender, which checks route, method, key and body in that order before using up the
 * code and recording the id. One mutex guards the codes, the pending fault, the answer's shape and
 * the ids, since the test and the server may touch them from different threads.
 */
#include "fake_vinculacao.h"

#include <atomic>
#include <random>

#include <nlohmann/json.hpp>

#include "test_pki.h"

namespace test_support {

namespace {

using Json = nlohmann::json;

ScriptedAnswer mensagem(int status, const std::string& texto) { return ScriptedAnswer(status, Json{{"message", texto}}.dump()); }

// A version-4 UUID, as the service hands out.
std::string uuid()
{
    // The generator is shared by every instance in the process, so it needs its own lock: the
    // mutex atender holds belongs to one object only.
    static std::mt19937_64 gerador{std::random_device{}()};
    static std::mutex m;
    std::lock_guard<std::mutex> l(m);
    const uint64_t a = gerador(), b = gerador();
    char s[37];
    // The literal 4 sets the version, and the mask with 0x8000 keeps the fourth group between 8000
    // and bfff: top bits ffff become 3fff, then bfff. The 36 characters and the terminator fill
    // the buffer exactly.
    std::snprintf(s, sizeof s, "%08x-%04x-4%03x-%04x-%012llx", unsigned(a >> 32), unsigned((a >> 16) & 0xffff), unsigned(a & 0xfff),
                  unsigned(((b >> 48) & 0x3fff) | 0x8000), static_cast<unsigned long long>(b & 0xffffffffffffULL));
    return s;
}

// The body as the service takes it: each key of its type (null where allowed), nothing else
// required. Empty when it is right, else what is wrong.
std::string corpoErrado(const Json& b)
{
    if (!b.is_object()) return "O corpo deve ser um objeto.";
    // Presence is tested first because operator[] on a const Json must not be given a missing key.
    // A null where `nulo` is false falls through to the type test and fails there.
    const auto tipo = [&](const char* k, auto teste, bool nulo) -> std::string {
        if (!b.contains(k)) return std::string("Campo ausente: ") + k;
        if (nulo && b[k].is_null()) return {};
        return teste(b[k]) ? std::string() : std::string("Tipo inválido: ") + k;
    };
    const auto texto = [](const Json& v) { return v.is_string(); };
    const auto inteiro = [](const Json& v) { return v.is_number_integer(); };
    // The first error in this order is the one reported. Host and Porta may be null but not
    // absent, and a numeric Porta such as 1433 is refused because it must be text.
    for (const std::string& e : {tipo("Codigo", texto, false), tipo("Aplicativo", inteiro, false), tipo("AplicativoVinculado", inteiro, false),
                                 tipo("CpfCnpj", texto, false), tipo("NomeEmpresa", texto, false), tipo("IdCliente", inteiro, false),
                                 tipo("Host", texto, true), tipo("Porta", texto, true),
                                 tipo("Detalhes", [](const Json& v) { return v.is_object(); }, false)})
        if (!e.empty()) return e;
    const Json& d = b["Detalhes"];
    if (!d.contains("ServidorLocal") || !d["ServidorLocal"].is_boolean()) return "Tipo inválido: Detalhes.ServidorLocal";
    // Optional, but a null counts as present and is refused.
    if (d.contains("NomeAplicativo") && !d["NomeAplicativo"].is_string()) return "Tipo inválido: Detalhes.NomeAplicativo";
    return {};
}

}  // namespace

FakeVinculacao::FakeVinculacao() : FakeVinculacao(Opcoes{}) {}

FakeVinculacao::FakeVinculacao(Opcoes opcoes) : opcoes_(std::move(opcoes))
{
    TlsOptions tls;
    tls.ca = opcoes_.ca;
    servidor_ = std::make_unique<FakeHttpServer>(tls);
    // The lambda keeps `this`, so the object has to stay at its address while the server runs.
    servidor_->setResponder([this](const RecordedRequest& r) { return std::optional<ScriptedAnswer>(atender(r)); });
}

FakeVinculacao::~FakeVinculacao() = default;

// The trailing slash lets a client append "v1/vinculacao-aplicativo" and reach the path atender
// compares with.
std::string FakeVinculacao::url() const { return servidor_->baseUrl() + opcoes_.prefixo + "/"; }

void FakeVinculacao::mostrarCodigo(int aplicativoVinculado, const std::string& codigo)
{
    std::lock_guard<std::mutex> l(mutex_);
    codigos_.insert({aplicativoVinculado, codigo});
}

void FakeVinculacao::responderEmData(bool sim)
{
    std::lock_guard<std::mutex> l(mutex_);
    emData_ = sim;
}

void FakeVinculacao::falharProxima(Falha falha, std::chrono::milliseconds atraso)
{
    std::lock_guard<std::mutex> l(mutex_);
    // Only one fault is held: a second call before it is consumed replaces the first. The delay
    // matters to depoisDoTempo alone.
    falha_ = std::make_pair(falha, atraso);
}

std::vector<RecordedRequest> FakeVinculacao::requests() const { return servidor_->requests(); }
size_t FakeVinculacao::pedidos() const { return servidor_->requestCount(); }

std::vector<std::string> FakeVinculacao::vinculacoes() const
{
    std::lock_guard<std::mutex> l(mutex_);
    return vinculacoes_;
}

ScriptedAnswer FakeVinculacao::atender(const RecordedRequest& r)
{
    std::lock_guard<std::mutex> l(mutex_);
    if (r.path != opcoes_.prefixo + "/v1/vinculacao-aplicativo") return mensagem(404, "Rota não encontrada.");
    if (r.method != "POST") return mensagem(405, "Método não permitido.");
    if (r.header("Chave") != opcoes_.chave) return mensagem(401, "Chave inválida.");
    // A request refused above leaves the fault pending. One that takes it is answered before its
    // body is read, so its code stays usable for a retry and any id sent is missing from
    // vinculacoes().
    if (falha_) {
        const auto [falha, atraso] = *falha_;
        falha_.reset();
        switch (falha) {
        case Falha::semConteudo: return ScriptedAnswer(204, "");
        case Falha::erroInterno: return mensagem(500, "Erro interno.");
        case Falha::depoisDoTempo: return ScriptedAnswer(200, Json{{"idVinculacaoAplicativo", uuid()}}.dump()).after(atraso);
        case Falha::corpoInterrompido: return ScriptedAnswer(200, Json{{"idVinculacaoAplicativo", uuid()}}.dump()).dropped();
        case Falha::jsonMalformado: return ScriptedAnswer(200, R"({"idVinculacaoAplicativo": "sem fim)");
        case Falha::idNumerico: return ScriptedAnswer(200, R"({"idVinculacaoAplicativo": 42})");
        }
    }
    Json corpo;
    try {
        corpo = Json::parse(r.body);
    } catch (const std::exception&) {
        return mensagem(400, "JSON inválido.");
    }
    if (const std::string erro = corpoErrado(corpo); !erro.empty()) return mensagem(400, erro);
    // The types were checked just above, so these conversions find a number and a string. A code
    // shown for application 7 matches AplicativoVinculado 7; Aplicativo is not compared.
    const auto chave = std::make_pair(corpo["AplicativoVinculado"].get<int>(), corpo["Codigo"].get<std::string>());
    // A code counts once: the device leaves its linking screen when it is used.
    if (!codigos_.erase(chave)) return mensagem(404, "Código de vinculação não encontrado.");
    const std::string id = uuid();
    vinculacoes_.push_back(id);
    const Json resposta{{"idVinculacaoAplicativo", id}};
    return ScriptedAnswer(200, (emData_ ? Json{{"data", resposta}} : resposta).dump());
}

}  // namespace test_support
