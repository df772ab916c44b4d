#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/delivery/dtos/enum_integrador.h"
#include "modules/integracoes/delivery/helper/delivery_pedido_motivo_cancelamento.h"
#include "modules/integracoes/delivery/submodules/integracoes_pedido_error/dtos/integracoes_pedido_error_dto.h"

class IIntegracoesPedidoErrorRepositoryLocal;
class IOrderIFoodService;
class ImportarPedidoCatalogoDto;
class PedidoCatalogoOnlineMenuDigitalService;
class QWidget;
namespace ifood {
struct Order;
}

// The failed imports behind their screens: the live rows of some origins, their removal, and
// the retries through the same intake the pollers use. UI thread; the work runs on the pool.
class IntegracoesPedidoErrorController {
public:
    struct Dependencias {
        std::shared_ptr<IIntegracoesPedidoErrorRepositoryLocal> erros;
        std::shared_ptr<IOrderIFoodService> orderService;                  // none: iFood rows cannot be retried
        std::shared_ptr<PedidoCatalogoOnlineMenuDigitalService> catalogo;  // none: catalogue rows cannot be retried
        // The operator's right to cancel, or an administrator's authorisation; none: refused.
        std::function<QCoro::Task<bool>(QWidget*, QString detalhes, QString mensagem)> autorizarCancelamento;
    };
    explicit IntegracoesPedidoErrorController(Dependencias d);

    // The live rows of the origins, in the table's order.
    QCoro::Task<std::vector<IntegracoesPedidoErrorDto>> load(std::vector<EnumIntegrador> integradores);
    // That one row soft-deleted (not the rows of the same order id under another origin).
    QCoro::Task<void> removerPedido(IntegracoesPedidoErrorDto erro);

    // What a row's order allows: read into the origin's order, and its intake at hand.
    bool podeTentarNovamente(const IntegracoesPedidoErrorDto& erro) const;
    static const ifood::Order* pedidoIFood(const IntegracoesPedidoErrorDto& erro);
    static const ImportarPedidoCatalogoDto* pedidoCatalogo(const IntegracoesPedidoErrorDto& erro);

    // The order taken in again; a failure passes on and leaves the row as it was.
    QCoro::Task<void> sincronizarPedidoIFood(ifood::Order pedido);
    QCoro::Task<void> sincronizarPedidoCatalogo(ImportarPedidoCatalogoDto pedido);
    QCoro::Task<void> sincronizarPedidoMenuDigital(ImportarPedidoCatalogoDto pedido);
    // The retry that fits the row: iFood, a catalogue delivery, or a digital-menu table order.
    QCoro::Task<void> tentarNovamente(IntegracoesPedidoErrorDto erro);
    // The operator's right to cancel that order, or an administrator's authorisation.
    QCoro::Task<bool> autorizarCancelamento(QWidget* contexto, ifood::Order pedido);
    // Asks the marketplace to cancel; the row stays until the marketplace reports it cancelled.
    QCoro::Task<void> cancelarPedidoIFood(DeliveryPedidoMotivoCancelamento motivo, ifood::Order pedido);

private:
    Dependencias d_;
};
