#pragma once

#include <memory>

#include "modules/administrativo/base_centralizada/dispositivo_cliente_repository_local.h"
#include "modules/administrativo/base_centralizada/services/i_dispositivo_cliente_service.h"
#include "modules/administrativo/nfe_config/services/nfe_config_dispositivo_service.h"
#include "shared/repositories/base_service.h"

// Device rows are stamped with the device and queued by their triggers: every write is local
// (also inside a caller's transaction with the centralised base active), and the engine sends
// the queued row.
class DispositivoClienteService final : public BaseService<DispositivoClienteDto>,
                                        public IDispositivoClienteService,
                                        public INfeConfigDispositivoService {
public:
    using RemoteSave = BaseService<DispositivoClienteDto>::RemoteSave;
    explicit DispositivoClienteService(
        std::shared_ptr<IDispositivoClienteRepositoryLocal> repository = std::make_shared<DispositivoClienteRepositoryLocal>());

    std::vector<DispositivoClienteDto> getAll() const override { return BaseService::getAll(); }
    std::vector<int> getSeriesNfceUtilizadas() override;
    std::optional<DispositivoClienteDto> getByIdDispositivo(const QString& idDispositivo) override;
    std::vector<DispositivoClienteDto> getBySerieNfce(int serie) override;
    RemoteSave saveOrUpdateRemoto(const DispositivoClienteDto& record) override { return saveRemote(record); }
    DispositivoClienteDto saveOrUpdateInTransaction(RemoteSave& answer, Transaction& txn) override
    {
        return BaseService::saveOrUpdateInTransaction(answer, txn);
    }

private:
    std::shared_ptr<IDispositivoClienteRepositoryLocal> local_;
};
