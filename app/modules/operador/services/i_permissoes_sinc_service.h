#pragma once

#include "modules/operador/dtos/permissoes_dto.h"

// The permission flags' way to the centralised base; answers with the server's copy.
class IPermissoesSincService {
public:
    virtual ~IPermissoesSincService() = default;
    virtual PermissoesDto post(const PermissoesDto& permissoes) = 0;
    virtual PermissoesDto put(const PermissoesDto& permissoes) = 0;
};
