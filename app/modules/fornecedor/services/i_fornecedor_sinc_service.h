#pragma once

#include "modules/fornecedor/dtos/fornecedor_dto.h"

// The supplier's way to the centralised base (endpoint "fornecedores"): the server's copy comes
// back, its city carrying only the id.
class IFornecedorSincService {
public:
    virtual ~IFornecedorSincService() = default;
    virtual FornecedorDto post(const FornecedorDto& fornecedor) = 0;
    virtual FornecedorDto put(const FornecedorDto& fornecedor) = 0;
};
