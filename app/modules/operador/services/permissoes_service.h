#pragma once

#include <memory>
#include <optional>

#include "modules/operador/dtos/permissoes_dto.h"

class IPermissoesRepositoryLocal;

// The company-wide permissions row.
class IPermissoesService {
public:
    virtual ~IPermissoesService() = default;
    virtual std::optional<PermissoesDto> getFirst() = 0;
};

// The first row of table "permissoes_operadores" that is not deleted; none while the table is
// empty or absent (nothing is restricted then).
class PermissoesService : public IPermissoesService {
public:
    explicit PermissoesService(std::shared_ptr<IPermissoesRepositoryLocal> repository = nullptr);
    ~PermissoesService() override;
    std::optional<PermissoesDto> getFirst() override;
    // Inserts the row the first time, then updates it; the limit is checked first.
    PermissoesDto saveOrUpdate(PermissoesDto& record);

private:
    std::shared_ptr<IPermissoesRepositoryLocal> repository_;
};
