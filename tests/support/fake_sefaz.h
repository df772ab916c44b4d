#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "test_pki.h"

namespace test_support {

// The web services of a state tax authority, as the NF-e 4.00 layouts and the SOAP 1.2 bindings
// give them, on 127.0.0.1: HTTPS with a server certificate of its own CA, a client certificate of
// `clientCa` required. Every request is checked (Content-Type, SOAPAction, envelope, schema,
// signature, Id and check digit) and answered as the authority does: an invalid message gets 225,
// a bad signature 297, a wrong Id 502, a wrong check digit 253. It remembers what it authorised,
// cancelled and voided. Each service takes scripted answers, one per call, before its natural one.
class FakeSefaz {
public:
    // The last two are the national environment's: the DF-e distribution and the event reception
    // that takes the recipient's manifestation.
    enum class Servico {
        autorizacao,
        retAutorizacao,
        statusServico,
        consultaProtocolo,
        recepcaoEvento,
        inutilizacao,
        distribuicaoDFe,
        recepcaoEventoNacional
    };

    // One document of a distribution answer: its XML is sent as base64 of gzip, unless
    // `conteudo` is given, which goes into the docZip as it is (to send bad base64 or gzip).
    struct DocumentoDFe {
        long long nsu = 0;
        std::string schema;  // "resNFe_v1.01", "procNFe_v4.00", ...
        std::string xml;
        std::optional<std::string> conteudo;
    };
    struct Distribuicao {
        int cStat = 138;
        std::optional<long long> ultNSU;  // left out of the answer when absent
        std::optional<long long> maxNSU;
        std::vector<DocumentoDFe> documentos;
    };

    enum class Falha {
        nenhuma,
        fecharSemResposta,  // reads the request and closes the connection
        cortarCorpo,        // announces the answer's length and closes half-way
        xmlMalformado,      // 200 with a body that is not XML
        semElemento,        // 200 with a SOAP answer whose result lacks the expected element
        http,               // `status` with `corpo`
        respostaSemFim,     // 200 and an answer that never ends (64 MB of blanks at most)
    };

    struct Roteiro {
        std::optional<int> cStat;  // for the note (authorisation, receipt), the event, the void, the query
        Falha falha = Falha::nenhuma;
        std::chrono::milliseconds atraso{0};  // before answering
        int status = 200;
        std::string corpo;
        std::string xMotivo;  // the note's reason instead of the code list's
        std::optional<Distribuicao> distribuicao;
        // Manifestation: a result code per access key (the others take `cStat`, 135 by default),
        // keys left out of the answer, and the batch's code instead of 128.
        std::map<std::string, int> cStatPorChave;
        std::set<std::string> chavesOmitidas;
        std::optional<int> cStatLote;
        // Rewrites the answer's message (the ret... element, before the SOAP envelope): another
        // note's key, another environment, another namespace.
        std::function<std::string(std::string)> alterar;
        static Roteiro dfe(Distribuicao d) { Roteiro r; r.distribuicao = std::move(d); return r; }
        static Roteiro codigo(int c) { Roteiro r; r.cStat = c; return r; }
        static Roteiro codigo(int c, std::string motivo) { Roteiro r = codigo(c); r.xMotivo = std::move(motivo); return r; }
        static Roteiro erroHttp(int status, std::string corpo) { Roteiro r; r.falha = Falha::http; r.status = status; r.corpo = std::move(corpo); return r; }
        static Roteiro comFalha(Falha f) { Roteiro r; r.falha = f; return r; }
        static Roteiro atrasada(std::chrono::milliseconds d) { Roteiro r; r.atraso = d; return r; }
    };

    struct Recebido {
        Servico servico;
        std::string path;
        std::string contentType;
        std::string soapAction;
        std::string body;
        int cStat = 0;       // what was answered (0 when the answer carried none)
    };

    struct Opcoes {
        const TestCa* clientCa = nullptr;     // sharedCa() when null
        bool verificarAssinatura = true;       // xmlsec1 on every signed message
        bool validarEsquema = true;
    };

    explicit FakeSefaz(Opcoes opcoes);
    FakeSefaz() : FakeSefaz(Opcoes{}) {}
    ~FakeSefaz();
    FakeSefaz(const FakeSefaz&) = delete;
    FakeSefaz& operator=(const FakeSefaz&) = delete;

    std::string baseUrl() const;              // "https://127.0.0.1:<port>"
    std::string url(Servico s) const;         // baseUrl() + "/ws/<Service>"
    static std::string nomeServico(Servico s);  // "NFeAutorizacao4", ...
    std::string caPem() const;                // the CA of the server certificate

    // base64 of gzip of the text, as a docZip carries a document.
    static std::string docZip(const std::string& xml);
    // The national reception's view of the events it took: "<tpEvento>/<chNFe>" in arrival order.
    std::vector<std::string> eventosRecebidos() const;

    void roteirizar(Servico s, Roteiro r);

    std::vector<Recebido> recebidos() const;
    size_t quantidade(Servico s) const;
    std::set<std::string> chavesAutorizadas() const;
    std::set<std::string> chavesCanceladas() const;
    std::set<std::string> recibosPendentes() const;
    // The voided numbers, "mod/serie/nNF/CNPJ".
    std::set<std::string> inutilizados() const;
    // The connections that ended in the TLS handshake (no certificate, or one of another CA).
    int handshakesRecusados() const;
    // Blocks until that many handshakes were refused or the time-out passed; returns whether they were.
    bool aguardarRecusados(int quantos, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

    // The official text of a code, from the repository's copy of the code list.
    static std::string xMotivo(int cStat);

private:
    struct Resposta {
        int status = 200;
        std::string corpo;
        Falha falha = Falha::nenhuma;
        std::chrono::milliseconds atraso{0};
        int cStat = 0;
    };
    struct Nota {
        std::string chave;
        std::string nProt;
        std::string digVal;
        int cStat = 100;
        std::string dhRecbto;
        std::string eventoCancelamento;     // the signed event sent, for the protocol query
        std::string retEventoCancelamento;
    };

    void aceitar();
    void atender(int fd);
    Resposta responder(const std::string& path, const std::string& contentType, const std::string& soapAction,
                       const std::string& body, Servico& servico);
    std::optional<Roteiro> proximo(Servico s);
    Resposta autorizacao(const std::string& msg, std::optional<Roteiro> r);
    Resposta retAutorizacao(const std::string& msg, std::optional<Roteiro> r);
    Resposta statusServico(const std::string& msg, std::optional<Roteiro> r);
    Resposta consultaProtocolo(const std::string& msg, std::optional<Roteiro> r);
    Resposta recepcaoEvento(const std::string& msg, std::optional<Roteiro> r);
    Resposta inutilizacao(const std::string& msg, std::optional<Roteiro> r);
    Resposta distribuicaoDFe(const std::string& msg, std::optional<Roteiro> r);
    Resposta recepcaoEventoNacional(const std::string& msg, std::optional<Roteiro> r);
    bool esperar(std::chrono::milliseconds d);
    void recusou();

    Opcoes opcoes_;
    TestCa serverCa_{"Fake SEFAZ CA"};
    void* ctx_ = nullptr;  // SSL_CTX
    int listenFd_ = -1;
    int port_ = 0;
    std::thread acceptThread_;
    std::vector<std::thread> conexoes_;
    std::atomic<bool> parar_{false};
    int recusados_ = 0;
    mutable std::condition_variable recusadosCv_;
    mutable std::mutex mutex_;
    std::condition_variable pararCv_;
    std::map<Servico, std::deque<Roteiro>> roteiros_;
    std::vector<Recebido> recebidos_;
    std::map<std::string, Nota> notas_;                    // by key: authorised or denied
    std::map<std::string, std::string> numeros_;           // "mod/serie/nNF/CNPJ" -> key
    std::map<std::string, std::vector<std::string>> recibos_;  // nRec -> keys answered in it
    std::map<std::string, std::string> retornosRecibo_;    // nRec -> protNFe texts
    std::set<std::string> inutilizados_;                   // "mod/serie/n/CNPJ"
    std::vector<std::string> eventosNacionais_;            // "<tpEvento>/<chNFe>"
    long long sequencia_ = 0;
};

}  // namespace test_support
