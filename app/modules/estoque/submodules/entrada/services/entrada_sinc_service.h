#pragma once

#include <optional>

#include "modules/administrativo/sincronizacao/submodules/estoque/estoque_contracts.h"

class IEntradaSincService {
public:
    virtual ~IEntradaSincService() = default;
    virtual EntradaContract createContract(const EntradaDto& entrada) const = 0;
};

class EntradaSincService final : public IEntradaSincService {
public:
    // Stamped with this device's id.
    EntradaContract createContract(const EntradaDto& entrada) const override;
};
