#pragma once

#include <memory>
#include <optional>

#include <QString>

class VendaClienteStore;
struct ClienteDto;

namespace PdvClienteConversao {
// A copy no screen observes (sharing the address store), for work off the interface thread.
std::shared_ptr<VendaClienteStore> copia(const VendaClienteStore& c);
// A stored customer's addresses whose city came back with its id only get the whole city
// record, so that the snapshot shows the city's name. Reads the database.
void completarCidades(ClienteDto& cliente);
}  // namespace PdvClienteConversao
