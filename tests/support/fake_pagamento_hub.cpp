/*
 * Plays a SignalR-style payment hub on a loopback port for tests. A client first posts a
 * negotiation and receives a single-use token, then opens a WebSocket with that token on the same
 * port. Raw sockets are parsed by hand up to the upgrade and then passed to the WebSocket server,
 * with the user id carried across by peer port. From there each text frame is cut into records: a
 * handshake first, then pings and invocations, whose encrypted argument is decoded, recorded and
 * answered. Events travel the other way, encrypted and addressed by user id. The public script
 * fields are read as requests arrive, so they must be set before the step they are meant to
 * affect.
 */
#include "fake_pagamento_hub.h"

#include <memory>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QWebSocketServer>
#include <openssl/evp.h>

#include "test_pki.h"

namespace test_support {

namespace {

// SignalR's JSON protocol ends each message with this record separator, because one WebSocket
// frame may carry several messages.
constexpr char kRs = '\x1e';

// Runs AES-256-CBC in either direction and returns an empty array when OpenSSL reports failure,
// such as bad padding. The key must hold 32 bytes and the IV 16, since OpenSSL gets bare pointers
// with no lengths.
QByteArray aes(const QByteArray& in, const QByteArray& key, const QByteArray& iv, bool enc)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // Padding can lengthen the text by up to one 16-byte block, so 32 spare bytes are enough.
    // Encrypting 20 bytes gives n = 16 and f = 16, and the result is cut to 32; decrypting those
    // 32 gives 16 + 4 = 20.
    QByteArray out(in.size() + 32, Qt::Uninitialized);
    int n = 0;
    int f = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    const bool ok = EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                                      reinterpret_cast<const unsigned char*>(iv.constData()), enc ? 1 : 0) == 1 &&
                    EVP_CipherUpdate(ctx, o, &n, reinterpret_cast<const unsigned char*>(in.constData()), int(in.size())) == 1 &&
                    EVP_CipherFinal_ex(ctx, o + n, &f) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) return {};
    out.resize(n + f);
    return out;
}

// Header value of a raw HTTP request head, case-insensitive name.
QString cabecalho(const QByteArray& cabeca, const QByteArray& nome)
{
    for (const QByteArray& linha : cabeca.split('\n')) {
        const int p = linha.indexOf(':');
        if (p > 0 && linha.left(p).trimmed().toLower() == nome.toLower()) return QString::fromUtf8(linha.mid(p + 1).trimmed());
    }
    return {};
}

// Sends one complete answer and ends the connection, so a client needs a new connection for its
// next request. disconnectFromHost() lets the queued bytes go out before it closes, where abort()
// would discard them.
void responderHttp(QTcpSocket* s, int status, const QByteArray& corpo)
{
    QByteArray r = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Erro") + "\r\n";
    r += "Content-Type: application/json; charset=utf-8\r\nConnection: close\r\nContent-Length: " + QByteArray::number(corpo.size()) + "\r\n\r\n";
    r += corpo;
    s->write(r);
    s->disconnectFromHost();
}

}  // namespace

namespace {

// Both variants come back as QTcpServer, so the rest of the class handles them alike apart from
// the signal that announces a socket. The parent object owns the server.
QTcpServer* servidor(bool tls, QObject* dono)
{
    if (!tls) return new QTcpServer(dono);
    const CertifiedKey cert = sharedCa().serverCertificate();
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setLocalCertificate(QSslCertificate(QByteArray::fromStdString(cert.certPem()), QSsl::Pem));
    c.setPrivateKey(QSslKey(QByteArray::fromStdString(cert.keyPem()), QSsl::Rsa, QSsl::Pem));
    // No certificate is asked of the client; only the server proves its identity.
    c.setPeerVerifyMode(QSslSocket::VerifyNone);
    auto* s = new QSslServer(dono);
    s->setSslConfiguration(c);
    return s;
}

}  // namespace

// Over TLS the server hands over sockets already decrypted: the upgrade reads the same bytes.
FakePagamentoHub::FakePagamentoHub(QByteArray aesKey, QByteArray aesIv, QString chave, bool tls)
    : key_(std::move(aesKey)), iv_(std::move(aesIv)), chave_(std::move(chave)), tls_(tls), tcp_(servidor(tls, this)),
      ws_(new QWebSocketServer(QStringLiteral("fake-hub"), QWebSocketServer::NonSecureMode, this))
{
    // Port 0 lets the system pick a free port, which url() reads back, so several hubs can run at
    // once.
    tcp_->listen(QHostAddress::LocalHost, 0);
    // A TLS server queues a socket only once its handshake is done, and says so by this signal.
    if (tls_) connect(tcp_, &QTcpServer::pendingConnectionAvailable, this, &FakePagamentoHub::aoConectarTcp);
    else connect(tcp_, &QTcpServer::newConnection, this, &FakePagamentoHub::aoConectarTcp);
    connect(ws_, &QWebSocketServer::newConnection, this, &FakePagamentoHub::aoConectarWs);
}

FakePagamentoHub::~FakePagamentoHub()
{
    for (auto& c : conexoes_)
        if (c.socket) c.socket->abort();
}

QString FakePagamentoHub::url() const
{
    return QStringLiteral("%1://127.0.0.1:%2/pagamento").arg(tls_ ? QStringLiteral("https") : QStringLiteral("http")).arg(tcp_->serverPort());
}

QString FakePagamentoHub::cifrar(const QByteArray& json) const { return QString::fromLatin1(aes(json, key_, iv_, true).toBase64()); }

QByteArray FakePagamentoHub::decifrar(const QString& base64) const
{
    return aes(QByteArray::fromBase64(base64.toLatin1()), key_, iv_, false);
}

// Entries stay in the list after their socket closes, so the state has to be tested each time. A
// socket counts from the WebSocket upgrade on, even before its SignalR handshake.
int FakePagamentoHub::conexoesAbertas() const
{
    int n = 0;
    for (const auto& c : conexoes_)
        if (c.socket && c.socket->state() == QAbstractSocket::ConnectedState) ++n;
    return n;
}

std::vector<QString> FakePagamentoHub::usuariosConectados() const
{
    std::vector<QString> r;
    for (const auto& c : conexoes_)
        if (c.socket && c.socket->state() == QAbstractSocket::ConnectedState) r.push_back(c.userId);
    return r;
}

void FakePagamentoHub::aoConectarTcp()
{
    // One signal may stand for several queued sockets, so the queue is drained.
    while (QTcpSocket* s = tcp_->nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, this, [this, s] { aoLerTcp(s); });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        // Over TLS the request may have come with the end of the handshake, before this.
        if (s->bytesAvailable() > 0) aoLerTcp(s);
    }
}

void FakePagamentoHub::aoLerTcp(QTcpSocket* s)
{
    // Peeking leaves the bytes in the socket, because the WebSocket server must read the whole
    // upgrade request again for itself. While the blank line that ends the headers is missing,
    // nothing is consumed and the next readyRead tries again.
    const QByteArray visto = s->peek(s->bytesAvailable());
    const int fim = visto.indexOf("\r\n\r\n");
    if (fim < 0) return;
    const QByteArray cabeca = visto.left(fim);
    const QList<QByteArray> linha = cabeca.left(cabeca.indexOf("\r\n")).split(' ');
    if (linha.size() < 2) return responderHttp(s, 400, {});
    const QUrl alvo(QString::fromUtf8(linha.at(1)));
    const QString chave = cabecalho(cabeca, "chave");
    const QString userId = cabecalho(cabeca, "userId");
    if (linha.at(0) == "POST" && alvo.path() == QLatin1String("/pagamento/negotiate")) {
        // A body arriving after the headers would otherwise call this method again for a request
        // already answered.
        disconnect(s, &QTcpSocket::readyRead, this, nullptr);
        s->readAll();
        // Counted and recorded before the checks, so refused negotiations show up too.
        ++negociacoes;
        cabecalhosNegociacao.emplace_back(chave, userId);
        if (chave != chave_ || !userId.startsWith(QLatin1String("group_"))) return responderHttp(s, 401, {});
        if (QUrlQuery(alvo).queryItemValue(QStringLiteral("negotiateVersion")) != QLatin1String("1")) return responderHttp(s, 400, {});
        // Only requests that passed the key, user and version checks use up a scripted refusal.
        // With 2 set, two valid negotiations get 503 and the third goes on to statusNegociacao.
        if (recusarNegociacoes > 0) {
            --recusarNegociacoes;
            return responderHttp(s, 503, {});
        }
        if (statusNegociacao != 200) return responderHttp(s, statusNegociacao, {});
        const QString token = QStringLiteral("tok-%1").arg(++proximoToken_);
        tokens_[token] = true;
        QJsonArray transportes;
        if (!semWebSockets)
            transportes.append(QJsonObject{{QStringLiteral("transport"), QStringLiteral("WebSockets")},
                                           {QStringLiteral("transferFormats"), QJsonArray{QStringLiteral("Text"), QStringLiteral("Binary")}}});
        // Long polling is offered in each successful answer but has no route here: a GET without
        // the upgrade header ends in the 404 below.
        transportes.append(QJsonObject{{QStringLiteral("transport"), QStringLiteral("LongPolling")},
                                       {QStringLiteral("transferFormats"), QJsonArray{QStringLiteral("Text")}}});
        const QJsonObject r{{QStringLiteral("negotiateVersion"), 1},
                            {QStringLiteral("connectionId"), QStringLiteral("c-") + token},
                            {QStringLiteral("connectionToken"), token},
                            {QStringLiteral("availableTransports"), transportes}};
        return responderHttp(s, 200, QJsonDocument(r).toJson(QJsonDocument::Compact));
    }
    if (linha.at(0) == "GET" && alvo.path() == QLatin1String("/pagamento") &&
        cabecalho(cabeca, "upgrade").compare(QLatin1String("websocket"), Qt::CaseInsensitive) == 0) {
        disconnect(s, &QTcpSocket::readyRead, this, nullptr);
        ++upgrades;
        cabecalhosUpgrade.emplace_back(chave, userId);
        // The id must be the connectionToken, such as "tok-1"; the connectionId "c-tok-1" is not
        // in the table and gets 401.
        const QString token = QUrlQuery(alvo).queryItemValue(QStringLiteral("id"));
        if (chave != chave_ || !userId.startsWith(QLatin1String("group_")) || !tokens_.count(token)) {
            s->readAll();
            return responderHttp(s, 401, {});
        }
        // A token opens one socket only, so a client that reconnects must negotiate again.
        tokens_.erase(token);
        // The WebSocket object does not expose the user found here, so the client's port links the
        // two. This has to be stored before the handover, or aoConectarWs() would find an empty
        // user id.
        usuarioPorPorta_[s->peerPort()] = userId;
        // Drops the deleteLater link set on accept, since the socket now belongs to the WebSocket
        // side and must not be deleted from here.
        disconnect(s, &QTcpSocket::disconnected, s, nullptr);
        ws_->handleConnection(s);
        return;
    }
    s->readAll();
    responderHttp(s, 404, {});
}

void FakePagamentoHub::aoConectarWs()
{
    while (QWebSocket* ws = ws_->nextPendingConnection()) {
        Conexao c;
        c.socket = ws;
        c.userId = usuarioPorPorta_[ws->peerPort()];
        conexoes_.push_back(c);
        connect(ws, &QWebSocket::textMessageReceived, this, [this, ws](const QString& t) { aoReceber(ws, t); });
        // The timer is a child of the socket and goes away with it. The interval is read once per
        // connection, so a later change reaches only new connections.
        auto* ping = new QTimer(ws);
        connect(ping, &QTimer::timeout, ws, [this, ws] { enviar(ws, R"({"type":6})"); });
        ping->start(intervaloPingMs);
    }
}

// Searches from the newest connection back, so after a reconnect events reach the current socket.
// The pointer refers into a vector and may dangle once another connection is added, so it should
// not be kept.
FakePagamentoHub::Conexao* FakePagamentoHub::conexaoDe(const QString& userId)
{
    for (auto it = conexoes_.rbegin(); it != conexoes_.rend(); ++it)
        if (it->userId == userId && it->socket && it->socket->state() == QAbstractSocket::ConnectedState) return &*it;
    return nullptr;
}

void FakePagamentoHub::enviar(QWebSocket* ws, const QByteArray& json) { ws->sendTextMessage(QString::fromUtf8(json) + QLatin1Char(kRs)); }

void FakePagamentoHub::aoReceber(QWebSocket* ws, const QString& texto)
{
    Conexao* c = nullptr;
    for (auto& x : conexoes_)
        if (x.socket == ws) c = &x;
    if (!c) return;
    // A client may send its handshake and first invocation in one frame; both are handled here in
    // turn. The empty piece after the final separator is skipped.
    for (const QString& registro : texto.split(QLatin1Char(kRs), Qt::SkipEmptyParts)) {
        const QJsonObject m = QJsonDocument::fromJson(registro.toUtf8()).object();
        if (!c->handshake) {
            // Set even when the handshake is refused, so whatever follows is read as ordinary
            // messages. The socket stays open after the error answer.
            c->handshake = true;
            const bool ok = m.value(QStringLiteral("protocol")).toString() == QLatin1String("json") &&
                            m.value(QStringLiteral("version")).toInt() == 1;
            if (erroHandshake || !ok) {
                enviar(ws, QJsonDocument(QJsonObject{{QStringLiteral("error"), erroHandshake.value_or(QStringLiteral("protocolo"))}})
                               .toJson(QJsonDocument::Compact));
                continue;
            }
            enviar(ws, "{}");
            continue;
        }
        const int tipo = m.value(QStringLiteral("type")).toInt();
        if (tipo == 6) {
            ++pingsRecebidos;
            continue;
        }
        if (tipo != 1) continue;
        InvocacaoHub inv;
        inv.target = m.value(QStringLiteral("target")).toString();
        inv.userId = c->userId;
        const QJsonArray args = m.value(QStringLiteral("arguments")).toArray();
        inv.argumentos = args;
        // Only the first argument is decrypted. If that fails, json stays empty while argumentos
        // still holds what came.
        if (!args.isEmpty()) inv.json = QString::fromUtf8(decifrar(args.at(0).toString()));
        invocacoes.push_back(inv);
        const QString id = m.value(QStringLiteral("invocationId")).toString();
        QJsonObject completion{{QStringLiteral("type"), 3}, {QStringLiteral("invocationId"), id}};
        // A scripted error also silences the terminal: neither the pairing answer nor aoInvocar
        // runs for that target.
        const auto erro = erroCompletion.find(inv.target);
        if (erro != erroCompletion.end()) completion.insert(QStringLiteral("error"), erro->second);
        else completion.insert(QStringLiteral("result"), QJsonValue::Null);
        // An invocation without an id expects no completion, yet it is still recorded and acted
        // on.
        if (!id.isEmpty()) enviar(ws, QJsonDocument(completion).toJson(QJsonDocument::Compact));
        if (erro == erroCompletion.end() && inv.target == QLatin1String("VincularPOS")) responderVinculacao(*c, inv);
        else if (erro == erroCompletion.end() && aoInvocar) aoInvocar(*this, inv);
        // Emitted last and for failed invocations too, so the completion and any immediate
        // terminal event have already been sent when listeners run.
        emit invocado(inv);
    }
}

// The pairing result arrives as a separate event after the completion, looked up by the code in
// the decrypted argument. With silencio the client sees the completion and nothing more.
void FakePagamentoHub::responderVinculacao(Conexao& c, const InvocacaoHub& inv)
{
    const QString codigo = QJsonDocument::fromJson(inv.json.toUtf8()).object().value(QStringLiteral("codigoVinculacao")).toString();
    const auto t = terminais.find(codigo);
    if (t == terminais.end()) {
        enviarEvento(c.userId, QStringLiteral("Erro"), R"({"mensagem":"Código de vinculação inválido."})");
        return;
    }
    switch (t->second.resposta) {
    case TerminalFake::Resposta::vincular: enviarEvento(c.userId, QStringLiteral("POSVinculado"), t->second.posJson); break;
    case TerminalFake::Resposta::erro:
        enviarEvento(c.userId, QStringLiteral("Erro"),
                     QJsonDocument(QJsonObject{{QStringLiteral("mensagem"), t->second.mensagemErro}}).toJson(QJsonDocument::Compact));
        break;
    case TerminalFake::Resposta::silencio: break;
    }
}

void FakePagamentoHub::enviarEventoCru(const QString& userId, const QString& target, const QJsonValue& argumento)
{
    Conexao* c = conexaoDe(userId);
    // With no open connection for the user the event is dropped, not queued.
    if (!c) return;
    QJsonArray args;
    if (!argumento.isUndefined()) args.append(argumento);
    enviar(c->socket, QJsonDocument(QJsonObject{{QStringLiteral("type"), 1}, {QStringLiteral("target"), target}, {QStringLiteral("arguments"), args}})
                          .toJson(QJsonDocument::Compact));
}

void FakePagamentoHub::enviarEvento(const QString& userId, const QString& target, const QByteArray& json)
{
    enviarEventoCru(userId, target, cifrar(json));
}

void FakePagamentoHub::fecharComErro(const QString& userId, const QString& erro, bool permitirReconexao)
{
    Conexao* c = conexaoDe(userId);
    if (!c) return;
    enviar(c->socket, QJsonDocument(QJsonObject{{QStringLiteral("type"), 7},
                                                {QStringLiteral("error"), erro},
                                                {QStringLiteral("allowReconnect"), permitirReconexao}})
                          .toJson(QJsonDocument::Compact));
    // The close message goes first so that the client can read the error and the reconnect flag
    // before the orderly WebSocket close.
    c->socket->close();
}

void FakePagamentoHub::derrubar(const QString& userId)
{
    // Cuts the connection with no close message, as a network failure would.
    if (Conexao* c = conexaoDe(userId)) c->socket->abort();
}

}  // namespace test_support
