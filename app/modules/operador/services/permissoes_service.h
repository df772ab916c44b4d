#pragma once

#include <optional>

#include "modules/operador/dtos/permissoes_dto.h"

// The company-wide permissions row.
class IPermissoesService {
public:
    virtual ~IPermissoesService() = default;
    virtual std::optional<PermissoesDto> getFirst() = 0;
};

// The first row of table "permissoes_operadores" that is not deleted; a flag whose column the
// database does not have yet reads as off.
class PermissoesService : public IPermissoesService {
public:
    std::optional<PermissoesDto> getFirst() override;
};
