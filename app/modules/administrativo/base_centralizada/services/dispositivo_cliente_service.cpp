/*
 * Answers device queries from the local repository, while the generic operations inherited from
 * BaseService run on the same repository object.
 */
#include "modules/administrativo/base_centralizada/services/dispositivo_cliente_service.h"

#include "shared/repositories/base_centralizada_context.h"

// The base receives its own copy of the pointer first; moving before that would hand it an empty
// one.
DispositivoClienteService::DispositivoClienteService(std::shared_ptr<IDispositivoClienteRepositoryLocal> repository)
    : BaseService<DispositivoClienteDto>(repository), local_(std::move(repository))
{
}

std::vector<int> DispositivoClienteService::getSeriesNfceUtilizadas()
{
    return local_->getSeriesNfceUtilizadas(BaseCentralizadaContext::idDispositivo());
}

std::optional<DispositivoClienteDto> DispositivoClienteService::getByIdDispositivo(const QString& idDispositivo)
{
    return local_->getByIdDispositivo(idDispositivo);
}

std::vector<DispositivoClienteDto> DispositivoClienteService::getBySerieNfce(int serie) { return local_->getBySerieNfce(serie); }
