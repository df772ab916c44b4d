#pragma once

#include "modules/cliente/dtos/cliente_dto.h"

// The customer's way to the centralised base (endpoint "clientes"): the customer with all its
// addresses goes, the server's copy of the customer comes back.
class IClienteSincService {
public:
    virtual ~IClienteSincService() = default;
    virtual ClienteDto post(const ClienteDto& cliente) = 0;
    virtual ClienteDto put(const ClienteDto& cliente) = 0;
};
