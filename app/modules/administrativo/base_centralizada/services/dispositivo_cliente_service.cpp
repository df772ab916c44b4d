#include "modules/administrativo/base_centralizada/services/dispositivo_cliente_service.h"

#include "shared/repositories/base_centralizada_context.h"

DispositivoClienteService::DispositivoClienteService(std::shared_ptr<IDispositivoClienteRepositoryLocal> repository,
                                                     std::shared_ptr<IDispositivoClienteSincService> sinc)
    : BaseService<DispositivoClienteDto>(repository), local_(std::move(repository)), sinc_(std::move(sinc))
{
}

IDispositivoClienteSincService& DispositivoClienteService::sinc() const
{
    if (!sinc_) throw AppException(QStringLiteral("A sincronização dos dispositivos com a base centralizada não está disponível."));
    return *sinc_;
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

DispositivoClienteDto DispositivoClienteService::onPostBaseCentralizada(const DispositivoClienteDto& record)
{
    return sinc().post(record);
}

DispositivoClienteDto DispositivoClienteService::onPutBaseCentralizada(const DispositivoClienteDto& record, Transaction*)
{
    return sinc().put(record);
}
