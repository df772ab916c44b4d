/*
 * Carries one encrypted conversation with the payment hub over SignalR. novo gathers the device's
 * row, the company's CPF/CNPJ and the keys, and returns a hub that is not yet connected. A charge,
 * an exclusion or a pairing first passes through iniciar, which loads the client, opens the link
 * and hands over the connection's id, then through invocar, which encrypts and sends. Events come
 * back the other way: ouvir decrypts and parses them, and the matching signal is emitted. dispose
 * ends the link.
 */
#include "modules/pagamento_integrado/services/pagamento_hub.h"

#include <QUuid>

#include "modules/administrativo/base_centralizada/dtos/base_centralizada_dto.h"
#include "modules/pagamento_integrado/cliente_hub_atual.h"
#include "modules/pagamento_integrado/services/pagamento_hub_encrypter_aes.h"
#include "modules/pagamento_integrado/services/pagamento_integrado_services.h"
#include "shared/api/service_urls.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"
#include "shared/services/logger.h"

namespace {
const QString kFalhaConexao = QStringLiteral(
    "Não foi possível criar uma conexão com o sistema do pagamento integrado. Se esta mensagem permanecer, reinicie o sistema.");
}

QCoro::Task<std::shared_ptr<PagamentoHub>> PagamentoHub::novo(Dependencias d)
{
    if (!d.cliente || !d.config) throw AppException(QStringLiteral("Dados do cliente não carregados."));
    // Held by value, and captured that way by the pool job, so the service outlives the
    // coroutine's suspension.
    auto config = d.config;
    auto baseFn = d.baseCentralizada;
    const BaseCentralizadaDto base = baseFn ? baseFn() : BaseCentralizadaDto();
    // Read at once when the database is free (no trip to the worker pool on the pairing's path);
    // made, or read behind another thread's transaction, on the pool.
    std::optional<PagamentoIntegradoConfigService::NomeESerial> row = config->lerSemEsperar();
    if (!row) {
        QCoro::Task<PagamentoIntegradoConfigDto> lendo = Background::run([config, base] { return config->getOuCriar(base); });
        const PagamentoIntegradoConfigDto lido = co_await std::move(lendo);
        row = PagamentoIntegradoConfigService::NomeESerial{lido.nomeDispositivo, lido.serialDispositivo};
    }
    // A missing callback, an empty value and a blank one all end in the same refusal below.
    const QString cpfCnpj = d.cpfCnpjEmpresa ? d.cpfCnpjEmpresa().trimmed() : QString();
    if (cpfCnpj.isEmpty()) throw AppException(QStringLiteral("CPF/CNPJ não preenchido nos dados da empresa."));
    if (row->serialDispositivo.trimmed().isEmpty())
        throw AppException(QStringLiteral("Serial não preenchido nas configurações do Vodidoziz Erizizoze."));
    PagamentoHubEncryterAes::DaInstalacao chaves = PagamentoHubEncryterAes::chavesDaInstalacao();
    auto encrypter = std::make_unique<PagamentoHubEncryterAes>(std::move(chaves.encrypter));
    // For example group_12345678000199_S7_ followed by a fresh UUID: two hubs of the same company
    // and serial still differ, which lets answers and the clean-up in dispose be tied to one
    // connection.
    const QString userId = QStringLiteral("group_%1_%2_%3").arg(cpfCnpj, row->serialDispositivo,
                                                               QUuid::createUuid().toString(QUuid::WithoutBraces));
    // Starts from the caller's link options; the address, the headers and the 3-second request
    // timeout are then set here whatever the caller gave.
    SignalRHubConnection::Opcoes o = d.conexao;
    o.url = d.url.isEmpty() ? ServiceUrls::websocketPagamentoUrl() : d.url;
    o.headers = {{QStringLiteral("chave"), chaves.chaveHub}, {QStringLiteral("userId"), userId}};
    o.requestTimeoutMs = 3000;
    o.reconnectDelaysMs = d.conexao.reconnectDelaysMs;
    // The constructor is private, so std::make_shared cannot reach it. d is moved away here, so
    // its address and link options have to be read before.
    co_return std::shared_ptr<PagamentoHub>(new PagamentoHub(std::move(d), userId, std::move(encrypter), std::move(o)));
}

PagamentoHub::PagamentoHub(Dependencias d, QString userId, std::unique_ptr<PagamentoHubEncryterAes> encrypter,
                           SignalRHubConnection::Opcoes opcoes)
    : d_(std::move(d)), userId_(std::move(userId)), encrypter_(std::move(encrypter)),
      conexao_(new SignalRHubConnection(std::move(opcoes), this))
{
    // Each line ties a hub event name to its parser and its signal; the names are part of the
    // protocol with the hub and must match it exactly.
    ouvir("POSVinculado", &POSHubDto::fromJson, [this](const POSHubDto& v) { emit onAplicativoVinculado(v); });
    ouvir("PagamentoEfetuado", &TransacaoHubDto::fromJson, [this](const TransacaoHubDto& v) { emit onPagamentoEfetuado(v); });
    ouvir("PagamentoExcluido", &TransacaoHubDto::fromJson, [this](const TransacaoHubDto& v) { emit onPagamentoExcluido(v); });
    ouvir("Erro", &PagamentoErroHubDto::fromJson, [this](const PagamentoErroHubDto& v) { emit onError(v); });
    ouvir("Aviso", &PagamentoAvisoHubDto::fromJson, [this](const PagamentoAvisoHubDto& v) { emit onAviso(v); });
    ouvir("StatusPagamento", &StatusPagamentoHubDto::fromJson, [this](const StatusPagamentoHubDto& v) { emit onStatusPagamento(v); });
    conexao_->onClosed = [this](const QString&) { emit onDesconectado(); };
}

// Defined here because the header only forward-declares the encrypter, and unique_ptr needs the
// complete type to delete it.
PagamentoHub::~PagamentoHub() = default;

// Registers a handler that expects encrypted text as the first argument. A missing, non-text or
// empty argument is dropped silently; one that fails to decrypt or parse is logged and dropped, so
// listeners receive only parsed values.
template <typename Dto, typename Emitir>
void PagamentoHub::ouvir(const char* evento, Dto (*ler)(const QByteArray&), Emitir emitir)
{
    const QString nome = QString::fromLatin1(evento);
    conexao_->on(nome, [this, nome, ler, emitir](const QJsonArray& argumentos) {
        if (argumentos.isEmpty() || !argumentos.at(0).isString()) return;
        const QString cifrado = argumentos.at(0).toString();
        if (cifrado.isEmpty()) return;
        std::optional<Dto> valor;
        try {
            valor = ler(encrypter_->decrypt(cifrado));
        } catch (const std::exception& e) {
            // The payload stays out of the log: it may carry the customer's card data.
            Logger::saveLogFile(QStringLiteral("Pagamento integrado: evento \"%1\" ilegível: %2").arg(nome, QString::fromUtf8(e.what())));
            return;
        }
        // Kept outside the try, so an exception from a listener is not logged as an unreadable
        // event.
        emitir(*valor);
    });
}

QCoro::Task<void> PagamentoHub::iniciar()
{
    // Order matters: the client is loaded first, and the id is handed over only once the link has
    // started. If either await throws, neither the id nor conectado_ is touched.
    co_await d_.cliente->carregarClienteWebsocket();
    co_await conexao_->start();
    d_.cliente->atualizarConexaoIdCliente(userId_);
    conectado_.concluir(true);
}

QCoro::Task<void> PagamentoHub::invocar(const QString& metodo, const QByteArray& payload)
{
    // Reopens a link that is not connected before sending. The cause of a failure goes to the log,
    // while the caller gets the general connection message.
    if (conexao_->estado() != SignalRHubConnection::Estado::conectado) {
        bool falhou = false;
        try {
            co_await conexao_->start();
        } catch (const std::exception& e) {
            Logger::saveLogFile(QStringLiteral("Pagamento integrado: %1").arg(QString::fromUtf8(e.what())));
            falhou = true;
        }
        if (falhou) throw AppException(kFalhaConexao);
    }
    // Sent as a one-element array holding the encrypted text, the same shape that ouvir expects.
    co_await conexao_->invoke(metodo, QJsonArray{encrypter_->encrypt(payload)});
}

QCoro::Task<void> PagamentoHub::solicitarPagamento(const QString& serialPos, PagamentoHubDto p)
{
    co_await iniciar();
    const auto cliente = d_.cliente->clienteHubAtual();
    // Without a current client the serial and pdv are cleared and the request still goes out;
    // values the caller put in these fields are overwritten.
    p.serialCliente = cliente ? std::optional<QString>(cliente->serial) : std::nullopt;
    p.serialPOS = serialPos;
    p.origemConexaoId = userId_;
    p.pdv = cliente ? cliente->pdv : std::nullopt;
    co_await invocar(QStringLiteral("SolicitarPagamento"), p.toJson());
}

// Skips iniciar, so the client is not reloaded and the id is not handed over again; invocar still
// reopens the link if it has dropped.
QCoro::Task<void> PagamentoHub::abortarPagamento(const QString& serialPos, PagamentoHubDto p)
{
    const auto cliente = d_.cliente->clienteHubAtual();
    p.serialCliente = cliente ? std::optional<QString>(cliente->serial) : std::nullopt;
    p.serialPOS = serialPos;
    p.origemConexaoId = userId_;
    co_await invocar(QStringLiteral("AbortarPagamento"), p.toJson());
}

QCoro::Task<void> PagamentoHub::solicitarExclusaoPagamento(const QString& serialPos, TransacaoHubDto t)
{
    co_await iniciar();
    const auto cliente = d_.cliente->clienteHubAtual();
    t.serialCliente = cliente ? std::optional<QString>(cliente->serial) : std::nullopt;
    t.serialPOS = serialPos;
    t.origemConexaoId = userId_;
    t.pdv = cliente ? cliente->pdv : std::nullopt;
    co_await invocar(QStringLiteral("SolicitarExclusaoPagamento"), t.toJson());
}

QCoro::Task<void> PagamentoHub::vincularPOS(const QString& codigoVinculacao)
{
    // The device's name: the row's, read at once when the database is free; else read on the pool
    // while the connection opens (the two do not depend on each other).
    auto config = d_.config;
    std::optional<QString> nome;
    if (const auto row = config->lerSemEsperar()) nome = row->nomeDispositivo;
    std::optional<QCoro::Task<QString>> lendo;
    if (!nome) {
        const BaseCentralizadaDto base = d_.baseCentralizada ? d_.baseCentralizada() : BaseCentralizadaDto();
        // The task is kept in the optional so that it can be awaited after the connection is up.
        lendo.emplace(Background::run([config, base] { return config->getNomeDispositivo(base); }));
    }
    co_await iniciar();
    co_await conectado_.aguardar();
    if (!d_.cliente->clienteHubAtual()) throw AppException(QStringLiteral("Dados do cliente não carregados."));
    if (!nome) nome = co_await std::move(*lendo);
    d_.cliente->atualizarNomeClienteHub(*nome);
    // Fetched again after the name update, so the pairing request is built from the identity as it
    // stands then.
    const auto cliente = d_.cliente->clienteHubAtual();
    if (!cliente) throw AppException(QStringLiteral("Dados do cliente não carregados."));
    VinculacaoHubDto v{*cliente, codigoVinculacao};
    co_await invocar(QStringLiteral("VincularPOS"), v.toJson());
}

void PagamentoHub::dispose()
{
    // Repeated calls do nothing. The flag is set before stop(), so a dispose call triggered while
    // the link closes returns at once.
    if (disposed_) return;
    disposed_ = true;
    conexao_->stop();
    d_.cliente->limparConexaoIdCliente(userId_);
}
