#pragma once

#include <functional>

#include <QByteArray>
#include <QString>

namespace dadorim {

// Where the analytics service is, as the installation says.
struct Configuracao {
    QString baseUrl;            // HTTPS, ending in a slash
    QString chave;              // header "Chave"; never logged
    QString caExtrasArquivo;    // PEM file of CAs trusted besides the system's; empty for none
};

// How a post ended. Only a request that never reached the service is worth sending again: one
// that went out and got no answer may have been filed, and must not arrive twice.
struct ResultadoEnvio {
    enum class Desfecho { respondida, naoAlcancou, semResposta, interrompida };
    Desfecho desfecho = Desfecho::respondida;
    int status = 0;     // the HTTP status when answered
    QString motivo;     // Portuguese, without the key or the address's query
};

// The library's own sender, apart from the application's REST client.
namespace Api {
// One handle kept by the sender between posts, so the connection and the TLS session to the
// service are set up once, not for every event.
class Conexao {
public:
    Conexao();
    ~Conexao();
    Conexao(const Conexao&) = delete;
    Conexao& operator=(const Conexao&) = delete;
    void* handle() const { return handle_; }

private:
    void* handle_;
};
ResultadoEnvio post(Conexao& conexao, const Configuracao& configuracao, const QString& caminho, const QByteArray& corpo,
                    int semRespostaMs, const std::function<bool()>& interromper = {});

// POSTs `corpo` (JSON text) to base URL + `caminho` with "accept: *", "Chave" and
// "Content-Type: application/json", the server's certificate verified. `semRespostaMs` bounds
// the connection and each silence of the peer. `interromper` is asked while it runs (exit).
ResultadoEnvio post(const Configuracao& configuracao, const QString& caminho, const QByteArray& corpo,
                    int semRespostaMs, const std::function<bool()>& interromper = {});
}  // namespace Api

}  // namespace dadorim
