#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include "shared/api/http_client.h"
#include "shared/signalr/conclusao.h"

class QJsonObject;
class QTimer;
class QWebSocket;

// A SignalR hub connection with the JSON hub protocol over a WebSocket: the negotiation POST,
// the transport, the handshake, invocations with their completions, pings, the close message
// and automatic reconnection. Everything runs on the thread that owns it (the UI thread).
class SignalRHubConnection : public QObject {
    Q_OBJECT
public:
    enum class Estado { desconectado, conectando, conectado, reconectando };
    struct Opcoes {
        QString url;                      // http(s)://host/path of the hub, used whole
        HttpHeaders headers;              // sent with the negotiation and the upgrade
        int requestTimeoutMs = 3000;      // the negotiation request
        int handshakeTimeoutMs = 15000;   // opening the socket and the handshake's answer
        QList<int> reconnectDelaysMs{0, 2000, 10000, 30000};
        int keepAliveMs = 15000;          // a ping after this much silence of ours
        int serverTimeoutMs = 30000;      // this much silence of the hub: the link is lost
    };
    using Handler = std::function<void(const QJsonArray& argumentos)>;

    explicit SignalRHubConnection(Opcoes opcoes, QObject* parent = nullptr);
    ~SignalRHubConnection() override;

    Estado estado() const { return estado_; }
    // The failure of what was pending when the link was lost.
    static QString textoConexaoPerdida();
    // Negotiates, opens the transport and shakes hands; from a reconnecting state it starts over.
    QCoro::Task<void> start();
    // Closes the link; the closed callback runs when the connection was not already closed.
    void stop();
    // Sends an invocation and gives the hub's result; the hub's "error" fails it.
    QCoro::Task<QJsonValue> invoke(const QString& target, const QJsonArray& argumentos);
    // Handlers of a hub call to this client, run in the order they were added.
    void on(const QString& target, Handler handler);

    // The connection closed for good: after the last failed retry (with the reason) or stop (empty).
    std::function<void(const QString& motivo)> onClosed;

private:
    QCoro::Task<void> conectar(quint64 geracao);
    void aoReceberTexto(const QString& texto);
    void processar(const QJsonObject& mensagem);
    void enviar(const QJsonObject& mensagem);
    void enviarQuadro(const QString& quadro);
    void perderConexao(const QString& motivo, bool reconectar = true);
    void tentarReconectar(quint64 geracao, int tentativa, QString motivo);
    void fecharSocket();
    void falharPendentes(const QString& motivo);
    void fechar(const QString& motivo);

    Opcoes opcoes_;
    Estado estado_ = Estado::desconectado;
    QWebSocket* socket_ = nullptr;
    QTimer* ping_ = nullptr;
    QTimer* silencio_ = nullptr;
    QTimer* reconexao_ = nullptr;
    quint64 geracao_ = 0;
    quint64 proximoId_ = 0;
    bool handshakeFeito_ = false;
    std::unique_ptr<Conclusao<bool>> aberto_;
    std::unique_ptr<Conclusao<bool>> handshake_;
    std::map<QString, Conclusao<QJsonValue>> pendentes_;
    std::map<QString, std::vector<Handler>> handlers_;
    std::shared_ptr<bool> vivo_ = std::make_shared<bool>(true);
};
