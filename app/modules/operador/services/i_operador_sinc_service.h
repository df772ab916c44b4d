#pragma once

#include "modules/operador/dtos/operador_dto.h"

// The operators' way to the centralised base (endpoint "operadores"); answers with the server's
// copy, which is what is stored.
class IOperadorSincService {
public:
    virtual ~IOperadorSincService() = default;
    virtual OperadorDto post(const OperadorDto& operador) = 0;
    virtual OperadorDto put(const OperadorDto& operador) = 0;
};
