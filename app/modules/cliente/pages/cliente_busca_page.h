#pragma once

#include <memory>

#include "modules/cliente/dtos/cliente_dto.h"
#include "shared/components/list/default_list.h"

class ClienteBuscaController;

// "Clientes": the register (a tap opens the customer) or, with `modoSelecao`, the picker (a tap
// closes the list with the customer's full record, none when it was deleted meanwhile).
class ClienteBuscaPage : public DefaultList<ClienteSimplesDto> {
public:
    ClienteBuscaPage(std::shared_ptr<ClienteBuscaController> controller, bool modoSelecao);
    static ListTile tile(const ClienteSimplesDto& c);
    // The name's first character; "?" for a customer without a name.
    static QString letra(const ClienteSimplesDto& c);

protected:
    QString leadingAt(int row) const override { return letra(shown().at(size_t(row))); }
};

namespace cliente_pages {
QWidget* listaClientes(std::shared_ptr<ClienteBuscaController> controller, bool modoSelecao);
}  // namespace cliente_pages
