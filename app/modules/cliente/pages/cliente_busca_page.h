#pragma once

#include <memory>

class ClienteBuscaController;
class QWidget;

namespace cliente_pages {
// "Clientes": the register (a tap opens the customer) or, with `modoSelecao`, the picker (a tap
// closes the list with the customer's full record, none when it was deleted meanwhile).
QWidget* listaClientes(std::shared_ptr<ClienteBuscaController> controller, bool modoSelecao);
}  // namespace cliente_pages
