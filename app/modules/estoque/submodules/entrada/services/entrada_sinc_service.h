#pragma once

#include <optional>

#include "modules/administrativo/sincronizacao/submodules/estoque/estoque_contracts.h"

// The stock entry's way to the centralised base (endpoint "entrada").
class IEntradaSincService {
public:
    virtual ~IEntradaSincService() = default;
    // Stamped with this device's id.
    virtual EntradaContract createContract(const EntradaDto& entrada) const = 0;
};
