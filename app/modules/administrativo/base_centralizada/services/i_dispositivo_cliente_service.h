#pragma once

#include <vector>

#include "modules/administrativo/base_centralizada/dtos/dispositivo_cliente_dto.h"

// The company's devices; the centralised-base module implements it.
class IDispositivoClienteService {
public:
    virtual ~IDispositivoClienteService() = default;
    virtual std::vector<DispositivoClienteDto> getAll() const = 0;
};
