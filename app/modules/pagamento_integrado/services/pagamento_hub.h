#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/pagamento_integrado/dtos/pagamento_hub_dtos.h"
#include "shared/signalr/hub_connection.h"

struct BaseCentralizadaDto;
class IClienteHubAtual;
class PagamentoHubEncryterAes;
class PagamentoIntegradoConfigService;

// One connection to the payment hub for one operation (a charge, a cancellation, a pairing):
// made by `novo`, started by the first request, ended by `dispose`. The hub's events arrive as
// the signals below (listeners run in the order they connected).
class PagamentoHub : public QObject {
    Q_OBJECT
public:
    struct Dependencias {
        std::shared_ptr<IClienteHubAtual> cliente;
        std::shared_ptr<PagamentoIntegradoConfigService> config;
        std::function<BaseCentralizadaDto()> baseCentralizada;
        // The company record's CPF/CNPJ (empty when none).
        std::function<QString()> cpfCnpjEmpresa;
        // The hub's address; WEBSOCKET_PAGAMENTO_URL when empty.
        QString url;
        // Timers of the link (tests shorten them); the headers and address are set by `novo`.
        SignalRHubConnection::Opcoes conexao;
    };

    static QCoro::Task<std::shared_ptr<PagamentoHub>> novo(Dependencias d);
    ~PagamentoHub() override;

    const QString& userId() const { return userId_; }
    SignalRHubConnection& conexao() const { return *conexao_; }

    QCoro::Task<void> solicitarPagamento(const QString& serialPos, PagamentoHubDto pagamento);
    // Never starts the connection itself.
    QCoro::Task<void> abortarPagamento(const QString& serialPos, PagamentoHubDto pagamento);
    QCoro::Task<void> solicitarExclusaoPagamento(const QString& serialPos, TransacaoHubDto transacao);
    QCoro::Task<void> vincularPOS(const QString& codigoVinculacao);
    // Stops the link and clears the identity's connection id while it is still this hub's.
    void dispose();

signals:
    void onAplicativoVinculado(const POSHubDto& pos);
    void onPagamentoEfetuado(const TransacaoHubDto& transacao);
    void onPagamentoExcluido(const TransacaoHubDto& transacao);
    void onError(const PagamentoErroHubDto& erro);
    void onAviso(const PagamentoAvisoHubDto& aviso);
    void onStatusPagamento(const StatusPagamentoHubDto& status);
    void onDesconectado();

private:
    PagamentoHub(Dependencias d, QString userId, std::unique_ptr<PagamentoHubEncryterAes> encrypter,
                 SignalRHubConnection::Opcoes opcoes);
    QCoro::Task<void> iniciar();
    QCoro::Task<void> invocar(const QString& metodo, const QByteArray& payload);
    template <typename Dto, typename Emitir>
    void ouvir(const char* evento, Dto (*ler)(const QByteArray&), Emitir emitir);

    Dependencias d_;
    QString userId_;
    std::unique_ptr<PagamentoHubEncryterAes> encrypter_;
    SignalRHubConnection* conexao_;
    Conclusao<bool> conectado_;
    bool disposed_ = false;
};
