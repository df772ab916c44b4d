#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/integracoes/delivery/submodules/ifood/dtos/polling_ifood.h"

class IConfiguracaoIFoodService;
class IEventIFoodRepositoryLocal;
class IOrderIFoodService;
class VendaRepositoryLocal;
class VendaStore;
struct BaseCentralizadaDto;
struct ConfiguracaoIFoodDto;
struct VendaDto;

// The delivery desk as the poller reaches it while the desk is open (bound by the desk).
class IDeliveryDeskPolling {
public:
    virtual ~IDeliveryDeskPolling() = default;
    virtual QCoro::Task<void> load() = 0;
    virtual std::vector<std::shared_ptr<VendaStore>> pedidos() const = 0;
    virtual QCoro::Task<void> deletePedido(std::shared_ptr<VendaStore> pedido) = 0;
    // The desk's sale service: the status columns of the sale written (and sent on).
    virtual void updateStatusPedidoDelivery(const VendaDto& venda) = 0;
};

// The new-order sound of one integrator.
class IAvisoSonoroDelivery {
public:
    virtual ~IAvisoSonoroDelivery() = default;
    virtual void play(int integrador, bool continuo) = 0;
};

// The desktop notice of new delivery orders.
class INotificacaoNovosPedidos {
public:
    virtual ~INotificacaoNovosPedidos() = default;
    virtual void notificarNovosPedidos(const std::vector<VendaDto>& vendas, int integrador) = 0;
};

// A periodic timer; destroying the handle cancels it.
class ITemporizadorPolling {
public:
    virtual ~ITemporizadorPolling() = default;
};

// Where the root's poller takes its timer when one is bound (tests drive the ticks).
class IFabricaTemporizadorPolling {
public:
    virtual ~IFabricaTemporizadorPolling() = default;
    virtual std::unique_ptr<ITemporizadorPolling> criar(std::chrono::milliseconds periodo, std::function<void()> tick) = 0;
};

// What the poller, its start and stop, read and run.
class IPollingIFood {
public:
    virtual ~IPollingIFood() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool stopped() const = 0;
};

// The one process-wide poller of the marketplace's order events: every 30 s it polls the events
// of the shop's merchant, hands each to its handler and acknowledges the handled ones in one call.
// With the centralised base on, one device of the company polls. UI thread; network calls run on
// the pool.
class PollingIFoodService final : public IPollingIFood {
public:
    using CriarTemporizador =
        std::function<std::unique_ptr<ITemporizadorPolling>(std::chrono::milliseconds periodo, std::function<void()> tick)>;

    struct Dependencias {
        std::shared_ptr<IConfiguracaoIFoodService> configuracao;
        std::function<std::optional<BaseCentralizadaDto>()> baseCentralizada;
        std::shared_ptr<VendaRepositoryLocal> vendas;
        std::function<std::shared_ptr<IOrderIFoodService>()> pedidos;
        std::shared_ptr<IEventIFoodRepositoryLocal> eventos;
        // Each gives none while its feature is not bound.
        std::function<std::shared_ptr<IDeliveryDeskPolling>()> desk;
        std::function<std::shared_ptr<IAvisoSonoroDelivery>()> aviso;
        std::function<std::shared_ptr<INotificacaoNovosPedidos>()> notificacao;
        std::function<bool()> operadorAtendente;
        std::function<void()> atualizarDeliveriesAguardando;
        // A console line, without the time prefix (added here).
        std::function<void(const QString&)> console;
        // A QTimer on the UI thread when empty.
        CriarTemporizador temporizador;
        std::chrono::milliseconds periodo{30000};
    };
    explicit PollingIFoodService(Dependencias d);
    ~PollingIFoodService() override;

    void start() override;
    void stop() override;
    bool stopped() const override { return !rodando_; }

    // One poll; does nothing while one runs.
    QCoro::Task<void> sync();
    // The ids waiting for their acknowledgement, in the order added.
    const std::vector<QString>& acknowledgmentsPendentes() const { return pendentes_; }
    bool ocupado() const { return ocupado_; }
    // Ends when the runner did its start (or stopped).
    bool runnerTerminou() const { return runnerTerminou_; }

private:
    QCoro::Task<void> runner();
    QCoro::Task<bool> verificarDispositivoPolling(ConfiguracaoIFoodDto config);
    QCoro::Task<void> treat(QByteArray resposta);
    QCoro::Task<std::optional<VendaDto>> placedOrder(Polling evento);
    QCoro::Task<void> updateInternalOrder(Polling evento, PollingEventType tipo);
    QCoro::Task<void> cancelledOrder(Polling evento);
    QCoro::Task<void> cancellationRequestFailedOrder(Polling evento);
    QCoro::Task<void> consumerCancellationRequested(Polling evento);
    QCoro::Task<void> sendAcknowledgments();
    QCoro::Task<void> recarregarDesk();
    void addAcknowledgmentReference(const Polling& evento);
    void gravarVenda(VendaDto& venda);
    void console(const QString& texto) const;
    std::shared_ptr<IDeliveryDeskPolling> desk() const;
    std::shared_ptr<IOrderIFoodService> pedidos() const;

    Dependencias d_;
    std::atomic<bool> rodando_{false};
    bool ocupado_ = false;
    bool runnerTerminou_ = false;
    std::vector<QString> pendentes_;
    std::unique_ptr<ITemporizadorPolling> timer_;
    std::shared_ptr<bool> vivo_ = std::make_shared<bool>(true);
};
