#pragma once

#include <memory>
#include <string>

#include <qcoro/qcorotask.h>

#include "shared/stores/observable.h"

class VendaStore;

// The one order shown in detail on the delivery desk.
class DeliveryPedidoController {
public:
    DeliveryPedidoController();

    Observable<std::shared_ptr<VendaStore>> pedido;
    Observable<bool> isLoading{false};

    // What remains to be paid, never negative; 0 without an order.
    double valorRestante() const { return valorRestante_(); }

    std::shared_ptr<VendaStore> setPedido(std::shared_ptr<VendaStore> p);
    bool setIsLoading(bool v);
    QCoro::Task<void> load(std::shared_ptr<VendaStore> p);
    std::string toText() const;

private:
    Computed<double> valorRestante_;
};
