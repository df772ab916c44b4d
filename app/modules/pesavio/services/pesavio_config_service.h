#pragma once

#include <memory>

#include "modules/companheiros/i_companheiros_sinc_services.h"
#include "modules/pesavio/repositories/pesavio_config_repository_local.h"
#include "shared/exceptions/app_exception.h"
#include "shared/repositories/base_service.h"

// The weighing app's settings row with its products, saved in one transaction; with the cloud
// active each save goes there first and the answered record is the one written.
class PesavioConfigService final : public BaseService<PesavioConfigDto> {
public:
    PesavioConfigService(std::shared_ptr<IPesavioConfigRepositoryLocal> repository, std::shared_ptr<IPesavioConfigSincService> sinc)
        : BaseService<PesavioConfigDto>(std::move(repository)), sinc_(std::move(sinc))
    {
    }
    PesavioConfigDto onPostBaseCentralizada(const PesavioConfigDto& r) override { return sinc().post(r); }
    PesavioConfigDto onPutBaseCentralizada(const PesavioConfigDto& r, Transaction*) override { return sinc().put(r); }

private:
    IPesavioConfigSincService& sinc() const
    {
        if (!sinc_) throw AppException(QStringLiteral("Sincronização com o cloud não está disponível."));
        return *sinc_;
    }
    std::shared_ptr<IPesavioConfigSincService> sinc_;
};
using IPesavioConfigService = PesavioConfigService;
