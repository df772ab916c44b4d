#pragma once

#include <optional>

#include "modules/operador/dtos/permissoes_dto.h"

// The company-wide permissions row; the permissions module implements it.
class IPermissoesService {
public:
    virtual ~IPermissoesService() = default;
    virtual std::optional<PermissoesDto> getFirst() = 0;
};
