/*
 * Keeps one link to a SignalR hub alive and matches the hub's answers to the callers that wait for
 * them. An attempt runs as a coroutine that suspends on Conclusao objects, which socket signals
 * and timers settle; received texts are split into records and go either to registered handlers or
 * to the pending invocation with the same id. Two shared values guard each resumption: vivo_ tells
 * whether the object still exists, and geracao_ whether the attempt is still the current one.
 * Losing an established link fails what was pending and then goes through timed retries or a final
 * close.
 */
#include "shared/signalr/hub_connection.h"

#include <optional>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslCertificate>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>

#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"
#include "shared/stores/observable.h"
#include "shared/utils/instalacao_settings.h"

namespace {

// Ends each JSON record in both directions: it is appended to what is sent, and received texts are
// split on it.
constexpr char kSeparador = '\x1e';

const QString kPerdida = QStringLiteral("A conexão com o sistema do pagamento integrado foi perdida.");
const QString kSemConexao = QStringLiteral("Não foi possível conectar ao sistema do pagamento integrado.");

// Inserts the negotiate step into the path and keeps the query the base already has: "/hub?x=1"
// becomes "/hub/negotiate?x=1&negotiateVersion=1". The slash is added only when missing, so
// "/hub/" gives the same path.
QString urlNegociacao(const QString& base)
{
    QUrl u(base);
    QString caminho = u.path();
    if (!caminho.endsWith(QLatin1Char('/'))) caminho += QLatin1Char('/');
    u.setPath(caminho + QStringLiteral("negotiate"));
    QUrlQuery q(u);
    q.addQueryItem(QStringLiteral("negotiateVersion"), QStringLiteral("1"));
    u.setQuery(q);
    return QString::fromUtf8(u.toEncoded());
}

// Maps https to wss and any other scheme to ws, then adds the negotiated token as "id" beside the
// query items already in the base.
QUrl urlTransporte(const QString& base, const QString& token)
{
    QUrl u(base);
    u.setScheme(u.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    QUrlQuery q(u);
    q.addQueryItem(QStringLiteral("id"), token);
    u.setQuery(q);
    return u;
}

// The same trust as every HTTPS request: the platform's store plus the installation's extra CA.
QSslConfiguration confianca()
{
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    const QString caminho = InstalacaoSettings::value(QStringLiteral("certificadosConfiaveisExtras"));
    // Without a configured path the default trust is used as it is.
    if (caminho.isEmpty()) return c;
    QFile f(caminho);
    // A configured file that cannot be opened fails the attempt instead of going on with the
    // default trust alone.
    if (!f.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("Não foi possível ler os certificados confiáveis da instalação: %1").arg(caminho));
    // The extra certificates are appended to the existing list, because setCaCertificates replaces
    // the whole list and would otherwise drop the ones already there.
    QList<QSslCertificate> cas = c.caCertificates();
    cas += QSslCertificate::fromData(f.readAll(), QSsl::Pem);
    c.setCaCertificates(cas);
    return c;
}

// Turns a failed negotiation into the text the user sees. A refusal carries the HTTP status, or 0
// when there is no response to read it from; kinds without a case of their own give the general
// connection failure.
QString textoFalhaHttp(const HttpFailure& f)
{
    switch (f.kind()) {
    case HttpFailure::Kind::badResponse:
        return QStringLiteral("O sistema do pagamento integrado recusou a conexão (HTTP %1).")
            .arg(f.response() ? f.response()->status : 0);
    case HttpFailure::Kind::timeout:
        return QStringLiteral("Tempo limite de conexão com o sistema do pagamento integrado excedido.");
    default:
        return kSemConexao;
    }
}

// The negotiation's answer: the connection token, when WebSockets with text frames is offered.
QString tokenDaNegociacao(const QByteArray& corpo)
{
    const QJsonDocument doc = QJsonDocument::fromJson(corpo);
    if (!doc.isObject()) throw AppException(QStringLiteral("Resposta inválida do sistema do pagamento integrado."));
    const QJsonObject o = doc.object();
    // An "error" text refuses the connection even inside a well-formed answer, so it is checked
    // before the transports and its text is passed on unchanged.
    if (o.value(QStringLiteral("error")).isString()) throw AppException(o.value(QStringLiteral("error")).toString());
    bool websocket = false;
    for (const QJsonValue& t : o.value(QStringLiteral("availableTransports")).toArray()) {
        const QJsonObject tr = t.toObject();
        if (tr.value(QStringLiteral("transport")).toString() != QLatin1String("WebSockets")) continue;
        for (const QJsonValue& f : tr.value(QStringLiteral("transferFormats")).toArray())
            if (f.toString() == QLatin1String("Text")) websocket = true;
    }
    if (!websocket) throw AppException(QStringLiteral("O sistema do pagamento integrado não oferece conexão por WebSocket."));
    // Version 1 of the negotiation gives a separate connectionToken; a hub that answers with the
    // older form gives just connectionId, which then serves as the token.
    QString token = o.value(QStringLiteral("connectionToken")).toString();
    if (token.isEmpty()) token = o.value(QStringLiteral("connectionId")).toString();
    if (token.isEmpty()) throw AppException(QStringLiteral("Resposta inválida do sistema do pagamento integrado."));
    return token;
}

// A JSON string of `t`, appended to `out`.
void textoJson(QString& out, const QString& t)
{
    out += QLatin1Char('"');
    const QChar* p = t.constData();
    qsizetype desde = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t u = p[i].unicode();
        if (u != u'"' && u != u'\\' && u >= 0x20) continue;
        out += QStringView(p + desde, i - desde);
        desde = i + 1;
        if (u < 0x20) out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        else (out += QLatin1Char('\\')) += QChar(u);
    }
    out += QStringView(p + desde, t.size() - desde);
    out += QLatin1Char('"');
}

// The invocation frame written directly when every argument is a text (the hub's payloads are one
// encrypted text each): it goes out once per request, and a JSON document for four keys cost more
// than the rest of the send.
std::optional<QString> quadroInvocacao(const QString& id, const QString& target, const QJsonArray& argumentos)
{
    QString q;
    // The 64 covers the fixed text: with one argument the keys, punctuation, separator and three
    // pairs of quotes take 58 characters. Further arguments or escapes just make the string grow.
    q.reserve(64 + target.size() + id.size() + (argumentos.isEmpty() ? 0 : argumentos.at(0).toString().size()));
    q += QStringLiteral("{\"type\":1,\"invocationId\":");
    textoJson(q, id);
    q += QStringLiteral(",\"target\":");
    textoJson(q, target);
    q += QStringLiteral(",\"arguments\":[");
    bool primeiro = true;
    for (const QJsonValue& a : argumentos) {
        // An argument that is not a text abandons the partly built frame; invoke then builds the
        // message through QJsonDocument.
        if (!a.isString()) return std::nullopt;
        if (!primeiro) q += QLatin1Char(',');
        primeiro = false;
        textoJson(q, a.toString());
    }
    q += QStringLiteral("]}");
    q += QLatin1Char(kSeparador);
    return q;
}

}  // namespace

QString SignalRHubConnection::textoConexaoPerdida() { return kPerdida; }

SignalRHubConnection::SignalRHubConnection(Opcoes opcoes, QObject* parent) : QObject(parent), opcoes_(std::move(opcoes))
{
    ping_ = new QTimer(this);
    ping_->setInterval(opcoes_.keepAliveMs);
    // Type 6 is the protocol's ping. The timer repeats, and enviarQuadro restarts it, so pings go
    // out only after a full interval without sending.
    connect(ping_, &QTimer::timeout, this, [this] { enviar(QJsonObject{{QStringLiteral("type"), 6}}); });
    silencio_ = new QTimer(this);
    silencio_->setSingleShot(true);
    silencio_->setInterval(opcoes_.serverTimeoutMs);
    connect(silencio_, &QTimer::timeout, this, [this] { perderConexao(kPerdida); });
    // Has no timeout slot yet: tentarReconectar connects one for each attempt.
    reconexao_ = new QTimer(this);
    reconexao_->setSingleShot(true);
}

SignalRHubConnection::~SignalRHubConnection()
{
    *vivo_ = false;
    // The signals are cut before abort, since abort can emit disconnected at once and would call
    // back into an object being destroyed.
    if (socket_) {
        disconnect(socket_, nullptr, this, nullptr);
        socket_->abort();
    }
}

// Takes over from whatever attempt was under way: the retry timer loses its slot, and the raised
// generation makes an older conectar throw at its next check.
QCoro::Task<void> SignalRHubConnection::start()
{
    if (estado_ == Estado::conectado) co_return;
    reconexao_->stop();
    reconexao_->disconnect();
    const quint64 geracao = ++geracao_;
    estado_ = Estado::conectando;
    auto vivo = vivo_;
    std::exception_ptr erro;
    try {
        co_await conectar(geracao);
    } catch (...) {
        erro = std::current_exception();
    }
    // Once the object is gone no member may be touched, so the coroutine ends here without an
    // exception.
    if (!*vivo) co_return;
    if (erro) {
        // If stop or another start has raised the generation meanwhile, the socket and state
        // belong to that call and are left alone; the error still reaches this caller.
        if (geracao == geracao_) {
            fecharSocket();
            estado_ = Estado::desconectado;
        }
        std::rethrow_exception(erro);
    }
    if (geracao != geracao_) throw AppException(kPerdida);
    estado_ = Estado::conectado;
}

// One attempt for both start and the retries. It leaves estado_ to the caller, and a failure may
// leave a socket behind for the caller to close with fecharSocket.
QCoro::Task<void> SignalRHubConnection::conectar(quint64 geracao)
{
    auto vivo = vivo_;
    fecharSocket();
    HttpRequest pedido;
    pedido.method = "POST";
    pedido.url = urlNegociacao(opcoes_.url);
    pedido.headers = opcoes_.headers;
    pedido.timeoutMs = opcoes_.requestTimeoutMs;
    pedido.deadlineMs = opcoes_.requestTimeoutMs;
    pedido.maxBodyBytes = 64 * 1024;
    // The failure is kept as text so that the check for a superseded attempt comes first and
    // decides which error is thrown.
    std::optional<QString> falha;
    HttpResponse resposta;
    try {
        QCoro::Task<HttpResponse> negociando = Background::run([pedido] { return HttpClient::send(pedido); });
        resposta = co_await std::move(negociando);
    } catch (const HttpFailure& f) {
        falha = textoFalhaHttp(f);
    }
    // The object may have been destroyed or the attempt replaced during the wait. *vivo must be
    // tested first, because geracao_ is itself a member.
    if (!*vivo || geracao != geracao_) throw AppException(kPerdida);
    if (falha) throw AppException(*falha);
    const QString token = tokenDaNegociacao(resposta.body);

    QNetworkRequest req(urlTransporte(opcoes_.url, token));
    for (const auto& [nome, valor] : opcoes_.headers) req.setRawHeader(nome.toUtf8(), valor.toUtf8());
    // Stored in the member before the steps that can still throw, such as reading the extra
    // certificates, so that the caller's fecharSocket finds it.
    socket_ = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // The socket verifies with its own configuration, not the request's: the trust goes on it.
    if (req.url().scheme() == QLatin1String("wss")) socket_->setSslConfiguration(confianca());
    aberto_ = std::make_unique<Conclusao<bool>>();
    handshake_ = std::make_unique<Conclusao<bool>>();
    handshakeFeito_ = false;
    // Captured so that the error and disconnected slots can ignore a socket that is no longer the
    // current one.
    QWebSocket* s = socket_;
    connect(s, &QWebSocket::connected, this, [this] {
        if (aberto_) aberto_->concluir(true);
    });
    connect(s, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this, [this, s](QAbstractSocket::SocketError) {
        if (s != socket_) return;
        if (aberto_) aberto_->falhar(std::make_exception_ptr(AppException(kSemConexao)));
    });
    connect(s, &QWebSocket::textMessageReceived, this, &SignalRHubConnection::aoReceberTexto);
    // Serves each phase of the link: before the opening or the handshake is settled it fails that
    // wait, afterwards those calls are ignored and, in the connected state, the loss procedure
    // starts.
    connect(s, &QWebSocket::disconnected, this, [this, s] {
        if (s != socket_) return;
        if (aberto_) aberto_->falhar(std::make_exception_ptr(AppException(kSemConexao)));
        if (handshake_) handshake_->falhar(std::make_exception_ptr(AppException(kSemConexao)));
        if (estado_ == Estado::conectado) perderConexao(kPerdida);
    });
    QTimer limite;
    limite.setSingleShot(true);
    // The copies share their state with the members but stay tied to this attempt if the members
    // are replaced. One timer spans both waits: with the default 15000 ms, a socket that opens
    // after 4 s leaves 11 s for the handshake, and at the limit a.falhar has no effect while
    // h.falhar ends the wait.
    Conclusao<bool> a = *aberto_;
    Conclusao<bool> h = *handshake_;
    connect(&limite, &QTimer::timeout, this, [a, h]() mutable {
        const auto e = std::make_exception_ptr(AppException(QStringLiteral("Tempo limite de conexão com o sistema do pagamento integrado excedido.")));
        a.falhar(e);
        h.falhar(e);
    });
    limite.start(opcoes_.handshakeTimeoutMs);
    s->open(req);
    const Conclusao<bool> esperaAberto = *aberto_;
    co_await esperaAberto.aguardar();
    // Resumption is queued in the event loop, so a stop, a new start or the destruction can fall
    // between the socket opening and this line.
    if (!*vivo || geracao != geracao_) throw AppException(kPerdida);
    // The protocol requires this request before any other message, which is why the ping timer
    // starts only after the hub's answer.
    s->sendTextMessage(QStringLiteral("{\"protocol\":\"json\",\"version\":1}") + QLatin1Char(kSeparador));
    const Conclusao<bool> esperaHandshake = *handshake_;
    co_await esperaHandshake.aguardar();
    if (!*vivo || geracao != geracao_) throw AppException(kPerdida);
    limite.stop();
    ping_->start();
    silencio_->start();
}

void SignalRHubConnection::aoReceberTexto(const QString& texto)
{
    // Drops a text from a replaced socket. It relies on sender(), so this method works only as the
    // slot of a socket's signal.
    if (sender() != socket_) return;
    auto vivo = vivo_;
    const quint64 geracao = geracao_;
    silencio_->start();
    // One text may carry several records. If the handshake's "{}" arrives together with a ping,
    // the first record settles the handshake and the second goes to processar.
    const QList<QStringView> registros = QStringView(texto).split(QLatin1Char(kSeparador), Qt::SkipEmptyParts);
    for (QStringView r : registros) {
        const QJsonDocument doc = QJsonDocument::fromJson(r.toUtf8());
        if (!handshakeFeito_) {
            handshakeFeito_ = true;
            const QJsonObject o = doc.object();
            if (!doc.isObject())
                handshake_->falhar(std::make_exception_ptr(AppException(QStringLiteral("Resposta inválida do sistema do pagamento integrado."))));
            else if (o.contains(QStringLiteral("error")))
                handshake_->falhar(std::make_exception_ptr(AppException(o.value(QStringLiteral("error")).toString())));
            else
                handshake_->concluir(true);
        } else if (doc.isObject()) {
            processar(doc.object());
        }
        // A record may have destroyed the object, closed the link or started another one; the
        // remaining records belong to the old link and are dropped.
        if (!*vivo || geracao != geracao_) return;
    }
}

// Dispatches by the protocol's message type: 1 is a call from the hub, 3 the completion of an
// invocation, 7 the close message. A missing type reads as 0 and is ignored.
void SignalRHubConnection::processar(const QJsonObject& m)
{
    switch (m.value(QStringLiteral("type")).toInt()) {
    case 1: {
        const auto it = handlers_.find(m.value(QStringLiteral("target")).toString());
        if (it == handlers_.end()) return;
        // Runs over a copy because a handler may call on() for the same target, and the growing
        // vector would invalidate the iteration.
        const std::vector<Handler> copia = it->second;
        const QJsonArray argumentos = m.value(QStringLiteral("arguments")).toArray();
        auto vivo = vivo_;
        for (const Handler& h : copia) {
            h(argumentos);
            if (!*vivo) return;
        }
        return;
    }
    case 3: {
        const auto it = pendentes_.find(m.value(QStringLiteral("invocationId")).toString());
        // An id that is no longer pending, or never was, is ignored.
        if (it == pendentes_.end()) return;
        Conclusao<QJsonValue> c = it->second;
        pendentes_.erase(it);
        // A completion without "result" still succeeds and gives the caller an undefined
        // QJsonValue.
        if (m.contains(QStringLiteral("error")))
            c.falhar(std::make_exception_ptr(AppException(m.value(QStringLiteral("error")).toString())));
        else
            c.concluir(m.value(QStringLiteral("result")));
        return;
    }
    case 7: {
        const QString erro = m.value(QStringLiteral("error")).toString();
        // Without "allowReconnect" the value reads as false, and the connection closes for good.
        perderConexao(erro.isEmpty() ? kPerdida : erro, m.value(QStringLiteral("allowReconnect")).toBool());
        return;
    }
    default:
        return;  // pings, and stream messages this client never asks for
    }
}

void SignalRHubConnection::enviar(const QJsonObject& mensagem)
{
    enviarQuadro(QString::fromUtf8(QJsonDocument(mensagem).toJson(QJsonDocument::Compact)) + QLatin1Char(kSeparador));
}

// Without a socket the frame is dropped silently. An active ping timer starts again, as this frame
// already shows the hub that the client is alive.
void SignalRHubConnection::enviarQuadro(const QString& quadro)
{
    if (!socket_) return;
    socket_->sendTextMessage(quadro);
    if (ping_->isActive()) ping_->start();
}

// The arguments are references, read before the first suspension, so they need not outlive the
// call. The wait ends with the hub's completion or when falharPendentes runs; a thrown error
// surfaces when the task is awaited.
QCoro::Task<QJsonValue> SignalRHubConnection::invoke(const QString& target, const QJsonArray& argumentos)
{
    if (estado_ != Estado::conectado) throw AppException(QStringLiteral("A conexão com o sistema do pagamento integrado não está ativa."));
    const QString id = QString::number(++proximoId_);
    Conclusao<QJsonValue> c;
    // The map and this coroutine share one state, so the completion found by id wakes this very
    // wait. Ids keep rising across reconnections and are not reused.
    pendentes_.emplace(id, c);
    if (const auto quadro = quadroInvocacao(id, target, argumentos)) enviarQuadro(*quadro);
    else
        enviar(QJsonObject{{QStringLiteral("type"), 1},
                           {QStringLiteral("invocationId"), id},
                           {QStringLiteral("target"), target},
                           {QStringLiteral("arguments"), argumentos}});
    // No member is touched after this wait, so the object may already be gone when it resumes.
    QJsonValue r = co_await c.aguardar();
    co_return r;
}

void SignalRHubConnection::on(const QString& target, Handler handler) { handlers_[target].push_back(std::move(handler)); }

void SignalRHubConnection::falharPendentes(const QString& motivo)
{
    // Takes the whole map out first, so invocations registered later are not failed with these. A
    // moved-from map has unspecified contents, hence the clear.
    auto pendentes = std::move(pendentes_);
    pendentes_.clear();
    auto vivo = vivo_;
    for (auto& [id, c] : pendentes) {
        c.falhar(std::make_exception_ptr(AppException(motivo)));
        if (!*vivo) return;
    }
}

void SignalRHubConnection::fecharSocket()
{
    ping_->stop();
    silencio_->stop();
    if (!socket_) return;
    QWebSocket* s = socket_;
    // Cleared and disconnected before abort, so that the signals abort emits do not look like a
    // lost link. Deletion is deferred because this can run inside one of the socket's own signals,
    // as when a close message arrives.
    socket_ = nullptr;
    disconnect(s, nullptr, this, nullptr);
    s->abort();
    s->deleteLater();
}

void SignalRHubConnection::perderConexao(const QString& motivo, bool reconectar)
{
    // Acts only on an established link; failures during an attempt travel through aberto_ and
    // handshake_. This also makes a second report of the same loss harmless.
    if (estado_ != Estado::conectado) return;
    fecharSocket();
    const quint64 geracao = ++geracao_;
    if (!reconectar || opcoes_.reconnectDelaysMs.isEmpty()) {
        fechar(motivo);
        return;
    }
    estado_ = Estado::reconectando;
    auto vivo = vivo_;
    // Pending invocations fail at once and are not sent again after a reconnection.
    falharPendentes(motivo);
    if (!*vivo || geracao != geracao_) return;
    tentarReconectar(geracao, 0, motivo);
}

// Schedules one attempt and, when it fails, the next. With the default delays, attempt 0 runs
// without delay and attempts 1 to 3 wait 2, 10 and 30 s; index 4 equals the list's size and closes
// with the reason of the original loss.
void SignalRHubConnection::tentarReconectar(quint64 geracao, int tentativa, QString motivo)
{
    if (tentativa >= opcoes_.reconnectDelaysMs.size()) {
        fechar(motivo);
        return;
    }
    // Removes the previous attempt's slot, which would otherwise fire along with the new one.
    reconexao_->disconnect();
    connect(reconexao_, &QTimer::timeout, this, [this, geracao, tentativa, motivo] {
        if (geracao != geracao_ || estado_ != Estado::reconectando) return;
        auto vivo = vivo_;
        // The lambda captures nothing and takes its data as parameters, because a coroutine's
        // parameters are copied into its frame, while captures would die with the lambda object
        // when the slot returns.
        auto tarefa = [](SignalRHubConnection* self, std::shared_ptr<bool> vivo, quint64 geracao, int tentativa,
                         QString motivo) -> QCoro::Task<void> {
            bool ok = true;
            try {
                co_await self->conectar(geracao);
            } catch (...) {
                ok = false;
            }
            // If start or stop intervened, the outcome of this attempt no longer matters and the
            // chain of retries ends here.
            if (!*vivo || geracao != self->geracao_ || self->estado_ != Estado::reconectando) co_return;
            if (ok) {
                self->estado_ = Estado::conectado;
                co_return;
            }
            self->fecharSocket();
            self->tentarReconectar(geracao, tentativa + 1, motivo);
        };
        detach(tarefa(this, vivo, geracao, tentativa, motivo));
    });
    reconexao_->start(opcoes_.reconnectDelaysMs.at(tentativa));
}

// The final close. The state is set before onClosed runs, so the callback already sees a
// disconnected object. An empty reason reaches the callback as it is, while pending invocations
// get the lost-connection text.
void SignalRHubConnection::fechar(const QString& motivo)
{
    fecharSocket();
    reconexao_->stop();
    estado_ = Estado::desconectado;
    auto vivo = vivo_;
    falharPendentes(motivo.isEmpty() ? kPerdida : motivo);
    if (!*vivo) return;
    // Kept last because the callback may destroy this object.
    if (onClosed) onClosed(motivo);
}

void SignalRHubConnection::stop()
{
    // Read before anything changes it. It also counts an attempt in progress as open, so stopping
    // during a connection runs onClosed too.
    const bool aberta = estado_ != Estado::desconectado;
    ++geracao_;
    reconexao_->stop();
    fecharSocket();
    // The closed socket can no longer signal, so a coroutine waiting in conectar is woken here
    // instead of staying until its time limit. Conclusions already settled ignore the call.
    if (aberto_) aberto_->falhar(std::make_exception_ptr(AppException(kPerdida)));
    if (handshake_) handshake_->falhar(std::make_exception_ptr(AppException(kPerdida)));
    if (!aberta) return;
    fechar(QString());
}
