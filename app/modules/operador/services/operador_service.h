#pragma once

#include <vector>

#include "modules/operador/dtos/operador_dto.h"

// What the global state asks of the operators' service; the operators module implements it.
class IOperadorService {
public:
    virtual ~IOperadorService() = default;
    // Every operator that is not deleted.
    virtual std::vector<OperadorDto> getAll() = 0;
};
