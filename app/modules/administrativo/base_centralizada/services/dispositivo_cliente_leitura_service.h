#pragma once

#include <memory>

#include "modules/administrativo/base_centralizada/dispositivo_cliente_repository_local.h"
#include "modules/administrativo/base_centralizada/services/i_dispositivo_cliente_service.h"

// The company's devices as stored here, for the lookups and reports: live rows by name. Writes
// belong to the centralised base's own service.
class DispositivoClienteLeituraService final : public IDispositivoClienteService {
public:
    explicit DispositivoClienteLeituraService(
        std::shared_ptr<IDispositivoClienteRepositoryLocal> repository = std::make_shared<DispositivoClienteRepositoryLocal>())
        : repository_(std::move(repository))
    {
    }
    std::vector<DispositivoClienteDto> getAll() const override
    {
        QueryOptions o;
        o.orderBy = QStringLiteral("nome");
        return repository_->getAll(o);
    }

private:
    std::shared_ptr<IDispositivoClienteRepositoryLocal> repository_;
};
