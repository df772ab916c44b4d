#pragma once

#include <memory>
#include <optional>

#include "modules/operador/dtos/permissoes_dto.h"
#include "modules/operador/repositories/permissoes_repository_local.h"
#include "shared/repositories/base_service.h"

class IPermissoesSincService;

// The company-wide permissions row.
class IPermissoesService {
public:
    virtual ~IPermissoesService() = default;
    virtual std::optional<PermissoesDto> getFirst() = 0;
    // Inserts the row the first time, then updates it; gives it as stored.
    virtual PermissoesDto saveOrUpdate(PermissoesDto& record)
    {
        (void)record;
        throw AppException(QStringLiteral("As permissões não podem ser salvas aqui."));
    }
};

// The first row of table "permissoes_operadores" that is not deleted; none while the table is
// empty or absent (nothing is restricted then). While the centralised base is active a save
// goes to it first and its copy is stored; a failed call (or no sync service) writes nothing.
class PermissoesService : public BaseService<PermissoesDto>, public IPermissoesService {
public:
    explicit PermissoesService(std::shared_ptr<IPermissoesRepositoryLocal> repository = nullptr,
                               std::shared_ptr<IPermissoesSincService> sinc = nullptr);
    ~PermissoesService() override;
    std::optional<PermissoesDto> getFirst() override;
    PermissoesDto saveOrUpdate(PermissoesDto& record) override { return BaseService<PermissoesDto>::saveOrUpdate(record); }

    PermissoesDto onPostBaseCentralizada(const PermissoesDto& record) override;
    PermissoesDto onPutBaseCentralizada(const PermissoesDto& record, Transaction* txn) override;
    // Deleting the row is not offered.
    std::optional<PermissoesDto> onDeleteBaseCentralizada(const PermissoesDto& record) override;

private:
    IPermissoesSincService& sinc() const;

    std::shared_ptr<IPermissoesRepositoryLocal> permissoes_;
    std::shared_ptr<IPermissoesSincService> sinc_;
};
