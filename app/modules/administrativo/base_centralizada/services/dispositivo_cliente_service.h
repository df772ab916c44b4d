#pragma once

#include <memory>

#include "modules/administrativo/base_centralizada/dispositivo_cliente_repository_local.h"
#include "modules/administrativo/base_centralizada/services/i_dispositivo_cliente_service.h"
#include "modules/administrativo/nfe_config/services/nfe_config_dispositivo_service.h"
#include "shared/repositories/base_service.h"

// The devices' way to the centralised base ("dispositivoCliente").
class IDispositivoClienteSincService {
public:
    virtual ~IDispositivoClienteSincService() = default;
    virtual DispositivoClienteDto post(const DispositivoClienteDto& record) = 0;
    virtual DispositivoClienteDto put(const DispositivoClienteDto& record) = 0;
};

// Device rows exist only with the centralised base: every write goes there first, and without
// its client the write is refused.
class DispositivoClienteService final : public BaseService<DispositivoClienteDto>,
                                        public IDispositivoClienteService,
                                        public INfeConfigDispositivoService {
public:
    using RemoteSave = BaseService<DispositivoClienteDto>::RemoteSave;
    explicit DispositivoClienteService(
        std::shared_ptr<IDispositivoClienteRepositoryLocal> repository = std::make_shared<DispositivoClienteRepositoryLocal>(),
        std::shared_ptr<IDispositivoClienteSincService> sinc = nullptr);

    std::vector<DispositivoClienteDto> getAll() const override { return BaseService::getAll(); }
    std::vector<int> getSeriesNfceUtilizadas() override;
    std::optional<DispositivoClienteDto> getByIdDispositivo(const QString& idDispositivo) override;
    std::vector<DispositivoClienteDto> getBySerieNfce(int serie) override;
    RemoteSave saveOrUpdateRemoto(const DispositivoClienteDto& record) override { return saveRemote(record); }
    DispositivoClienteDto saveOrUpdateInTransaction(RemoteSave& answer, Transaction& txn) override
    {
        return BaseService::saveOrUpdateInTransaction(answer, txn);
    }

    DispositivoClienteDto onPostBaseCentralizada(const DispositivoClienteDto& record) override;
    DispositivoClienteDto onPutBaseCentralizada(const DispositivoClienteDto& record, Transaction* txn) override;

private:
    IDispositivoClienteSincService& sinc() const;
    std::shared_ptr<IDispositivoClienteRepositoryLocal> local_;
    std::shared_ptr<IDispositivoClienteSincService> sinc_;
};
