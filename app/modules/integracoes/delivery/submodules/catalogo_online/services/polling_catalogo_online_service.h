#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include <QObject>

#include "modules/integracoes/delivery/submodules/catalogo_online/poller_catalogo_online.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"

class QTimer;
class IConfiguracaoCatalogoService;
class PedidoCatalogoOnlineMenuDigitalService;

// The online-catalogue order poller: one per process, one timer, the first fetch one period
// after the start, a tick that finds a run busy is dropped. The work runs on a worker; the
// timer and the hooks on the thread that owns this object.
class PollingCatalogoOnlineService final : public QObject, public IPollerCatalogoOnline {
    Q_OBJECT
public:
    struct Ganchos {
        // After each fetch that did not end in "nothing new" (not awaited).
        std::function<void()> recarregarDelivery;
        std::function<void()> contarPedidosComErro;
        // The sales a fetch took in, for the new-order notice.
        std::function<void(const std::vector<VendaDto>&)> notificarNovosPedidos;
    };
    PollingCatalogoOnlineService(std::shared_ptr<IConfiguracaoCatalogoService> configuracao,
                                 std::shared_ptr<PedidoCatalogoOnlineMenuDigitalService> pedidos, Ganchos ganchos = {},
                                 std::chrono::milliseconds periodo = std::chrono::seconds(30), QObject* parent = nullptr);
    ~PollingCatalogoOnlineService() override;

    bool running() const override { return running_; }
    bool busy() const { return busy_; }
    // Safe from any thread; the work is posted to this object's thread.
    void start() override;
    void stop() override;
    bool temTimer() const;

signals:
    // A fetch ended (taken in, nothing new or failed); for tests and the screens.
    void sincronizado();

private:
    void runner();
    void tick();
    std::shared_ptr<IConfiguracaoCatalogoService> configuracao_;
    std::shared_ptr<PedidoCatalogoOnlineMenuDigitalService> pedidos_;
    Ganchos ganchos_;
    std::chrono::milliseconds periodo_;
    std::atomic<bool> running_{false};
    bool busy_ = false;
    QTimer* timer_ = nullptr;
    std::shared_ptr<bool> vivo_ = std::make_shared<bool>(true);
};
