#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonValue>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace test_support {

// One invocation the hub received, its argument decrypted (the JSON text as sent, keys in order).
struct InvocacaoHub {
    QString target;
    QString json;
    QString userId;
    QJsonArray argumentos;  // as they came, before decryption
};

// What a terminal does when the pairing code reaches it.
struct TerminalFake {
    enum class Resposta { vincular, erro, silencio };
    Resposta resposta = Resposta::vincular;
    QByteArray posJson;   // the "POSVinculado" payload
    QString mensagemErro; // the "Erro" message
};

// A loopback payment hub that speaks the SignalR JSON protocol: the negotiation POST and the
// WebSocket upgrade on one port (QTcpServer hands upgrades to a QWebSocketServer), the
// handshake, completions, pings and the close message. It decrypts with the test key and IV,
// records every invocation and plays terminals for pairing codes.
class FakePagamentoHub : public QObject {
    Q_OBJECT
public:
    // `tls`: the negotiation and the socket over TLS with the shared test CA's server
    // certificate (https and wss); the client then needs that CA among its extra ones.
    FakePagamentoHub(QByteArray aesKey, QByteArray aesIv, QString chave, bool tls = false);
    ~FakePagamentoHub() override;

    QString url() const;  // http(s)://127.0.0.1:<port>/pagamento

    // ---- script ----
    int statusNegociacao = 200;           // 401, 503 ... answer the negotiation with that status
    int recusarNegociacoes = 0;           // this many next negotiations answered 503
    bool semWebSockets = false;           // the negotiation offers only long polling
    std::optional<QString> erroHandshake; // the handshake answered with this "error"
    std::map<QString, QString> erroCompletion;  // target -> "error" of its completion
    std::map<QString, TerminalFake> terminais;  // pairing code -> terminal
    int intervaloPingMs = 10000;
    // Plays the terminal for the other invocations (a charge, an abort, a cancellation): runs after
    // the completion was sent.
    std::function<void(FakePagamentoHub& hub, const InvocacaoHub& invocacao)> aoInvocar;

    // ---- what it saw ----
    std::vector<InvocacaoHub> invocacoes;
    int negociacoes = 0;
    int upgrades = 0;
    int pingsRecebidos = 0;
    std::vector<std::pair<QString, QString>> cabecalhosNegociacao;  // (chave, userId) of each
    std::vector<std::pair<QString, QString>> cabecalhosUpgrade;
    int conexoesAbertas() const;
    std::vector<QString> usuariosConectados() const;

    // ---- acting ----
    QString cifrar(const QByteArray& json) const;
    QByteArray decifrar(const QString& base64) const;
    // An event with its argument as given (a text, null, an empty text...); no argument when undefined.
    void enviarEventoCru(const QString& userId, const QString& target, const QJsonValue& argumento);
    void enviarEvento(const QString& userId, const QString& target, const QByteArray& json);
    void fecharComErro(const QString& userId, const QString& erro, bool permitirReconexao = false);
    void derrubar(const QString& userId);

signals:
    void invocado(const InvocacaoHub& invocacao);

private:
    struct Conexao {
        QWebSocket* socket = nullptr;
        QString userId;
        bool handshake = false;
    };
    void aoConectarTcp();
    void aoLerTcp(QTcpSocket* s);
    void aoConectarWs();
    void aoReceber(QWebSocket* ws, const QString& texto);
    void responderVinculacao(Conexao& c, const InvocacaoHub& inv);
    Conexao* conexaoDe(const QString& userId);
    void enviar(QWebSocket* ws, const QByteArray& json);

    QByteArray key_;
    QByteArray iv_;
    QString chave_;
    bool tls_ = false;
    QTcpServer* tcp_;
    QWebSocketServer* ws_;
    std::map<quint16, QString> usuarioPorPorta_;
    std::map<QString, bool> tokens_;
    std::vector<Conexao> conexoes_;
    int proximoToken_ = 0;
};

}  // namespace test_support
