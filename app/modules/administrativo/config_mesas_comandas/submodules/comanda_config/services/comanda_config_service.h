/*
 * Declares the tab number service and the synchronisation interface it depends on. The generic
 * base service supplies the ordinary operations, this class adds a lookup by number, and the
 * overridden hooks pass records to the interface and return its answer.
 */
#pragma once

#include <memory>

#include "modules/administrativo/config_mesas_comandas/submodules/comanda_config/repositories/comanda_config_repository_local.h"
#include "shared/repositories/base_service.h"

// The tab numbers' way to the centralised base ("comandaConfig"); the synchronisation binds it.
class IComandaConfigSincService {
public:
    virtual ~IComandaConfigSincService() = default;
    virtual ComandaConfigDto post(const ComandaConfigDto& comanda) = 0;
    virtual ComandaConfigDto put(const ComandaConfigDto& comanda) = 0;
};

// Tab numbers.
class ComandaConfigService : public BaseService<ComandaConfigDto> {
public:
    ComandaConfigService(std::shared_ptr<ComandaConfigRepositoryLocal> repository, std::shared_ptr<IComandaConfigSincService> sinc);

    std::optional<ComandaConfigDto> getByNumero(qint64 numero) const { return comandas_->getByNumero(numero); }

    ComandaConfigDto onPostBaseCentralizada(const ComandaConfigDto& record) override;
    ComandaConfigDto onPutBaseCentralizada(const ComandaConfigDto& record, Transaction* txn) override;
    std::optional<ComandaConfigDto> onDeleteBaseCentralizada(const ComandaConfigDto& record) override;

private:
    // Throws AppException when no synchronisation service was given, so a null pointer is accepted
    // until a hook needs it.
    IComandaConfigSincService& sinc() const;
    // The same repository the base service holds, kept under its concrete type because getByNumero
    // calls it directly.
    std::shared_ptr<ComandaConfigRepositoryLocal> comandas_;
    std::shared_ptr<IComandaConfigSincService> sinc_;
};
using IComandaConfigService = ComandaConfigService;
