/*
 * Holds the one open order and a loading flag as observables, and derives from the order the
 * amount still to be paid. load raises the flag around setPedido and lowers it again on success
 * and on failure.
 */
#include "modules/integracoes/delivery/controllers/delivery_pedido_controller.h"

#include <algorithm>
#include <cmath>

#include "modules/pdv/submodules/venda/stores/venda_store.h"

DeliveryPedidoController::DeliveryPedidoController()
    : valorRestante_([this] {
          const auto p = pedido();
          if (!p) return 0.0;
          // Rounded to whole cents before the clamp, so a leftover of 0.004 counts as paid; 50.00
          // less 62.00 gives -12.00 and ends as 0.
          const double resto = std::round((p->valorTotal() - p->valorPago()) * 100.0) / 100.0;
          return std::max(0.0, resto);
      })
{
}

std::shared_ptr<VendaStore> DeliveryPedidoController::setPedido(std::shared_ptr<VendaStore> p)
{
    action([&] { pedido.setValue(p); });
    return p;
}

bool DeliveryPedidoController::setIsLoading(bool v)
{
    action([&] { isLoading.setValue(v); });
    return v;
}

QCoro::Task<void> DeliveryPedidoController::load(std::shared_ptr<VendaStore> p)
{
    setIsLoading(true);
    try {
        setPedido(std::move(p));
    } catch (...) {
        setIsLoading(false);
        throw;
    }
    setIsLoading(false);
    co_return;
}

std::string DeliveryPedidoController::toText() const
{
    const auto p = pedido.peek();
    return "pedido: " + std::string(p ? p->codigoVendaDisplay().toStdString() : "null") + ",\nisLoading: " +
           (isLoading.peek() ? "true" : "false") + ",\nvalorRestante: " + std::to_string(valorRestante());
}
