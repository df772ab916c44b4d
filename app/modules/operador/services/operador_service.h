#pragma once

#include <vector>

#include "modules/operador/dtos/operador_dto.h"

// What the global state asks of the operators' service.
class IOperadorService {
public:
    virtual ~IOperadorService() = default;
    // Every operator that is not deleted.
    virtual std::vector<OperadorDto> getAll() = 0;
};

// The operators of table "operador" of the shared database. A database without that table has
// no operators.
class OperadorService : public IOperadorService {
public:
    std::vector<OperadorDto> getAll() override;
};
