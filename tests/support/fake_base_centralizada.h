#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fake_http_server.h"

namespace httplib { class Server; }

namespace test_support {

// One entry of the centralised base's change feed.
struct MudancaFake {
    long long id = 0;
    std::string dataHora;
    std::string nomeEntidade;
    std::string idEntidade;
    std::optional<std::string> idDispositivo;
    int operacao = 0;  // 0 POST, 1 PUT and PATCH
};

// A scripted fault: on the k-th request (1-based, over both faces) or on a method and path
// under "/api/v1/" (an empty method matches any), once or always. It answers in place of the
// base, which then stores nothing.
struct FalhaFake {
    std::optional<size_t> naRequisicao;
    std::string metodo;
    std::string caminho;
    bool sempre = false;
    ScriptedAnswer resposta;

    static ScriptedAnswer status(int codigo, std::string corpo = {});
    static ScriptedAnswer corpoInterrompido();                       // headers, then the connection drops
    static ScriptedAnswer depoisDe(std::chrono::milliseconds atraso);  // a valid answer, too late
    static ScriptedAnswer jsonMalformado();
    static ScriptedAnswer outroTipoJson();                           // a JSON text where an object is due
};

// One company's centralised base behind its two faces, stateful, speaking the real protocol
// under "/api/v1/": the cloud over HTTPS with the test CA on an ephemeral port of 127.0.0.1,
// and, when asked, the local-network server in plain HTTP on 127.0.0.1:5185 (tests that use it
// take the CTest resource lock "porta_5185").
//
// Entities at "<ep>": POST, PUT, PATCH; GET "<ep>" (all, by id), "<ep>/<id>", "<ep>/count" ({"value"}),
// "<ep>/<offset>/offset/<limit>/limit"; DELETE "<ep>/remover/todos" (204); POST "<ep>/carga-inicial" (an array,
// stored as sent, 204); GET "contaPagarReceber/count-sem-venda" (receivables without "idVenda").
// POST "helpers/validar/versoes/mesa-venda-atendimento": 423 when the stored sale's "versao" is above
// the "versaoVenda" sent, else 200.
// Sign-in: POST "usuarios/autenticar" {"cpfCnpj","senha","dispositivo"} gives {"accessToken"}
// (a JWT with "nameid" and "unique_name") when "senha" is the expected encrypted text. Every
// other call needs the header "Chave" (403) and a live bearer token (401).
// The company's registration as the base keeps it.
struct EmpresaFake {
    bool cadastrada = false;
    std::string id = "empresa-1";
    std::string idUsuario = "usuario-1";
    std::string email;
    bool ativa = false;
    bool cargaInicial = false;             // some device's upload was concluded
    std::optional<std::string> enviando;   // the device uploading now
    bool replicacao = false;
    int bancosDeletados = 0;
    int cachesInvalidados = 0;
    int conclusoes = 0;
};

struct DispositivoFake {
    std::string id;
    int codigo = 0;
    std::string serial;
    std::string nome;
    bool ativo = true;
    int atualizacoes = 0;
};

class FakeBaseCentralizada {
public:
    struct Opcoes {
        std::string cpfCnpj = "11222333000181";
        std::string senhaEsperada;           // Encrypt of the CPF/CNPJ under the test key
        std::string chave;                   // the "Chave" header's value
        bool redeLocal = false;              // also listen on 127.0.0.1:5185
        const TestCa* ca = nullptr;          // sharedCa() when null
    };

    explicit FakeBaseCentralizada(Opcoes opcoes);
    ~FakeBaseCentralizada();
    FakeBaseCentralizada(const FakeBaseCentralizada&) = delete;
    FakeBaseCentralizada& operator=(const FakeBaseCentralizada&) = delete;

    static constexpr int kPortaRedeLocal = 5185;
    int portaNuvem() const { return portaNuvem_; }
    // What BASE_CENTRALIZADA_API_URL holds for the cloud face: "https://127.0.0.1:<port>/api/".
    std::string urlNuvem() const;

    // Endpoint -> entity name of the stored records ("vendas" -> "venda", ...).
    void registrarEndpoint(const std::string& endPoint, const std::string& nomeEntidade);

    // Switches.
    void responderEmData(bool sim);          // {"data": body} (default) or the bare object
    void postRepetidoConflita(bool sim);     // a POST of a held id: 409 (true) or stored again (default)
    void limiteFiltrar(size_t limite);       // changes per "sincronizacoes/<n>/filtrar" (default 500)
    void expirarTokens();                    // every issued token stops being accepted
    // What GET "version" answers: {"version": <text>} ("2.0.0" by default, any text), or {} for none.
    void versaoServidor(std::optional<std::string> versao);
    void falhar(FalhaFake falha);
    // Every answer waits that long first: a link's latency (0, the default, none).
    void atrasarRespostas(std::chrono::milliseconds atraso);

    // The company and its devices: "empresas" (registration, activation, "cargaInicial", the
    // uploading device at "empresas/dispositivo-inicial/<id>": 204 only to the first asker until
    // it concludes), "dispositivos" (by serial, codes 1, 2, ...), cache invalidation,
    // replication, database deletion and the password change (then only the new one signs in).
    // "empresas/cpfCnpj/<d>", POST "empresas" and "empresas/pode-cadastrar" need no bearer.
    // Tokens carry the company id as "nameid" and the user id as "unique_name".
    void cadastrarEmpresa(bool cargaInicial);
    DispositivoFake cadastrarDispositivo(const std::string& serial);
    EmpresaFake empresa() const;
    std::vector<DispositivoFake> dispositivos() const;
    std::string senhaAtual() const;

    // State.
    std::optional<std::string> registro(const std::string& nomeEntidade, const std::string& id) const;
    // Every record of an entity, by id.
    std::map<std::string, std::string> registros(const std::string& nomeEntidade) const;
    void guardar(const std::string& nomeEntidade, const std::string& id, const std::string& texto);
    // Stored and listed as a new record of that device, as its POST would be.
    void publicar(const std::string& nomeEntidade, const std::string& id, const std::string& texto,
                  const std::optional<std::string>& dispositivo);
    std::vector<MudancaFake> mudancas() const;
    std::vector<RecordedRequest> requests() const;
    size_t tokensEmitidos() const;

private:
    struct Resposta;
    void iniciar(httplib::Server& server, int porta, std::thread& thread, int& portaObtida);
    Resposta atender(const std::string& metodo, const std::string& caminho, const std::string& corpo,
                     const std::multimap<std::string, std::string>& headers);
    Resposta entidade(const std::string& metodo, const std::string& endPoint, const std::string& resto,
                      const std::string& corpo);
    Resposta patch(const std::string& nome, const std::string& corpo);
    Resposta vincular(const std::string& corpo);
    std::optional<Resposta> empresas(const std::string& metodo, const std::string& caminho, const std::string& corpo);
    std::optional<Resposta> semToken(const std::string& metodo, const std::string& caminho, const std::string& corpo);
    DispositivoFake& novoDispositivo(const std::string& serial, const std::string& nome);
    void anotar(const std::string& nome, const std::string& id, const std::optional<std::string>& dispositivo, int op);
    std::string embrulhar(const std::string& corpo) const;
    std::string emitirToken(const std::string& dispositivo);

    Opcoes opcoes_;
    std::string segredoJwt_;
    std::unique_ptr<httplib::Server> nuvem_;
    std::unique_ptr<httplib::Server> local_;
    std::thread threadNuvem_;
    std::thread threadLocal_;
    int portaNuvem_ = 0;
    int portaLocal_ = 0;

    mutable std::mutex mutex_;
    std::map<std::string, std::string> endpoints_;
    std::map<std::string, std::map<std::string, std::string>> registros_;
    std::vector<MudancaFake> mudancas_;
    std::set<std::string> tokens_;
    size_t emitidos_ = 0;
    std::vector<FalhaFake> falhas_;
    std::chrono::milliseconds atrasoRespostas_{0};
    std::vector<RecordedRequest> requests_;
    bool emData_ = true;
    bool conflitoPost_ = false;
    size_t limite_ = 500;
    std::optional<std::string> versao_ = std::string("2.0.0");
    EmpresaFake empresa_;
    std::vector<DispositivoFake> dispositivos_;
};

}  // namespace test_support
