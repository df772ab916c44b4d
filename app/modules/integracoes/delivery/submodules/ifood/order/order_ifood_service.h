#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/integracoes/delivery/submodules/ifood/api/api_ifood.h"
#include "modules/integracoes/delivery/submodules/ifood/dtos/polling_ifood.h"
#include "modules/integracoes/delivery/submodules/ifood/order/order_ifood.h"
#include "modules/integracoes/delivery/submodules/integracoes_pedido_error/dtos/integracoes_pedido_error_dto.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"

class IComprovanteService;
class IConfigComprovantesService;
class IConfiguracaoIFoodService;
class IEventIFoodRepositoryLocal;
class IFechamentoCaixaRepositoryLocal;
class IIntegracoesPedidoErrorRepositoryLocal;
class ICidadeRepositoryLocal;
class IClienteService;
class IVendaService;
class ProdComplementoRepositoryLocal;
class ProdComposicaoItemRepositoryLocal;
class ProdutoRepositoryLocal;
class TaxaServicoService;
class VendaItemStore;
class VendaStore;
struct ProdutoDto;

// The delivery desk's open orders, while the desk is open: the order service copies a status
// change into the order shown there.
class IDeliveryPedidosAbertos {
public:
    virtual ~IDeliveryPedidosAbertos() = default;
    virtual std::vector<std::shared_ptr<VendaStore>> pedidos() const = 0;
};

// The marketplace's orders: reading a new one, turning it into a delivery sale (or an import
// error row), accepting it, and the actions that tell the marketplace what the shop did.
// Network calls block (run them on the Background pool); `placed` and `updateOrderStatus` build
// on the sale's stores and run on the UI thread.
class IOrderIFoodService {
public:
    virtual ~IOrderIFoodService() = default;

    // GET the order; its answer is stored in the event log before it is read.
    virtual ifood::Order get(const QString& orderId) = 0;
    // Builds the sale and saves it; the order's import error row goes with the save.
    virtual VendaDto placed(const ifood::Order& order) = 0;
    // Confirms the order and opens it when the settings accept orders by themselves.
    virtual QCoro::Task<void> autoAccept(VendaDto venda) = 0;

    virtual void saveOrderError(const ifood::Order& order, const QString& error) = 0;
    virtual std::optional<IntegracoesPedidoErrorDto> getOrderErrorByOrderId(const QString& orderId) = 0;
    virtual void deleteOrderErrorByOrderId(const QString& orderId) = 0;
    virtual void updateOrderError(IntegracoesPedidoErrorDto& erro) = 0;

    virtual void confirm(const std::optional<QString>& orderId) = 0;
    virtual void readyToPickup(const std::optional<QString>& orderId) = 0;
    virtual void dispatch(const std::optional<QString>& orderId) = 0;
    virtual void checkOrderStillAlive(const std::optional<QString>& orderId) = 0;
    virtual void requestCancellation(const std::optional<QString>& orderId, const std::optional<QString>& cancellationCode,
                                     const QString& reason) = 0;
    virtual void acceptDisputeCancellation(const QString& orderId, const std::optional<QString>& reason = std::nullopt) = 0;
    virtual void rejectDisputeCancellation(const QString& orderId, const QString& reason) = 0;
    virtual bool checkHandshakeReasons(const QString& orderId) = 0;
    // Moves the sale of the order forward on the status scale; never back.
    virtual void updateOrderStatus(const ifood::Order& order, const PollingEventType& tipo) = 0;
    virtual bool isDispositivoIFood() = 0;
};

// Raised by updateOrderStatus for an event kind that moves no status.
class MetodoNaoImplementadoException : public AppException {
public:
    using AppException::AppException;
};

class OrderIFoodService final : public IOrderIFoodService {
public:
    struct Dependencias {
        std::shared_ptr<IConfiguracaoIFoodService> configuracao;
        std::shared_ptr<ProdutoRepositoryLocal> produtos;
        std::shared_ptr<ProdComplementoRepositoryLocal> complementos;
        std::shared_ptr<ProdComposicaoItemRepositoryLocal> composicoes;
        std::shared_ptr<IIntegracoesPedidoErrorRepositoryLocal> erros;
        std::shared_ptr<ICidadeRepositoryLocal> cidades;
        std::shared_ptr<IClienteService> clientes;
        std::shared_ptr<IComprovanteService> comprovantes;
        std::shared_ptr<IConfigComprovantesService> configComprovantes;
        std::shared_ptr<TaxaServicoService> taxas;
        std::shared_ptr<IEventIFoodRepositoryLocal> eventos;
        std::shared_ptr<IVendaService> vendas;
        std::shared_ptr<IFechamentoCaixaRepositoryLocal> caixas;
        // The application's name in messages; the built-in one when empty.
        std::function<QString()> nomeAplicativo;
        // The open desk, or none while it is closed (a failed lookup counts as closed).
        std::function<std::shared_ptr<IDeliveryPedidosAbertos>()> desk;
    };
    explicit OrderIFoodService(Dependencias d);

    ifood::Order get(const QString& orderId) override;
    VendaDto placed(const ifood::Order& order) override;
    QCoro::Task<void> autoAccept(VendaDto venda) override;

    void saveOrderError(const ifood::Order& order, const QString& error) override;
    std::optional<IntegracoesPedidoErrorDto> getOrderErrorByOrderId(const QString& orderId) override;
    void deleteOrderErrorByOrderId(const QString& orderId) override;
    void updateOrderError(IntegracoesPedidoErrorDto& erro) override;

    void confirm(const std::optional<QString>& orderId) override;
    void readyToPickup(const std::optional<QString>& orderId) override;
    void dispatch(const std::optional<QString>& orderId) override;
    void checkOrderStillAlive(const std::optional<QString>& orderId) override;
    void requestCancellation(const std::optional<QString>& orderId, const std::optional<QString>& cancellationCode,
                             const QString& reason) override;
    void acceptDisputeCancellation(const QString& orderId, const std::optional<QString>& reason = std::nullopt) override;
    void rejectDisputeCancellation(const QString& orderId, const QString& reason) override;
    bool checkHandshakeReasons(const QString& orderId) override;
    void updateOrderStatus(const ifood::Order& order, const PollingEventType& tipo) override;
    bool isDispositivoIFood() override;

    // The sale of the order, not saved (UI thread).
    VendaDto montarVenda(const ifood::Order& order);
    // Quantities and prices of one composition's flavour items so that their totals reach `alvo`.
    static void tratarDiferencasItensMultissabor(const std::vector<std::shared_ptr<VendaItemStore>>& itens, double alvo);

private:
    QString nomeAplicativo() const;
    void adicionarMultissabor(const ifood::Items& item, const ProdutoDto& produto, VendaStore& venda);
    void postSemCorpo(const QString& path, const std::optional<QString>& orderId);
    void enviarDisputa(const QString& orderId, const QString& acao, const QString& reason);

    Dependencias d_;
    ApiIFood api_;
};
