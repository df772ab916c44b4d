#pragma once

#include "modules/pdv/submodules/venda/stores/venda_cliente_store.h"

namespace cupomaro {
class IComprovante;
}

// The sale's customer: document, name, address, then a rule; nothing at all when none is known.
class ComprovanteClienteBloco {
public:
    ComprovanteClienteBloco(cupomaro::IComprovante& comprovante, const VendaClienteDto& cliente)
        : comprovante_(comprovante), cliente_(cliente)
    {
    }
    void build();

private:
    cupomaro::IComprovante& comprovante_;
    const VendaClienteDto& cliente_;
};
