#pragma once

#include <memory>
#include <optional>

#include <QString>

class VendaClienteSnapshot;
class VendaClienteStore;
struct ClienteDto;

// The sale keeps its customer as a snapshot; the customer module speaks of VendaClienteStore.
namespace PdvClienteConversao {
std::shared_ptr<VendaClienteSnapshot> snapshotDeStore(const VendaClienteStore& c);
std::shared_ptr<VendaClienteStore> storeDeSnapshot(const VendaClienteSnapshot& s);
// The customer with the address of that id, else its principal address.
std::shared_ptr<VendaClienteSnapshot> snapshotDeCliente(const ClienteDto& dto, const std::optional<QString>& idEndereco);
// A stored customer's addresses whose city came back with its id only get the whole city
// record, so that the snapshot shows the city's name. Reads the database.
void completarCidades(ClienteDto& cliente);
}  // namespace PdvClienteConversao
