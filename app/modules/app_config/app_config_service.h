#pragma once

#include <memory>

#include "modules/app_config/app_config_repository_local.h"
#include "shared/api/http_client.h"
#include "shared/repositories/base_service.h"

class IDadosEmpresaService;

class AppConfigService : public BaseService<AppConfigDto> {
public:
    AppConfigService(std::shared_ptr<AppConfigRepositoryLocal> repository,
                     std::shared_ptr<AppConfigDefaultUfRepositoryLocal> defaultUf,
                     std::shared_ptr<IDadosEmpresaService> dadosEmpresa = nullptr);
    // The settings row with the per-state defaults attached, or nothing.
    std::optional<AppConfigDto> getFirst() const;
    void saveExibirProdutosPDVEmGrid(bool value) { repository_->saveExibirProdutosPDVEmGrid(value); }
    // The usage report to the account service, with the installation's snapshot as the
    // request's headers. Blocking; fails with "Dados empresa não cadastrado" without a company.
    void enviarLogApi(const HttpHeaders& logInfo) const;

private:
    std::shared_ptr<AppConfigRepositoryLocal> repository_;
    std::shared_ptr<AppConfigDefaultUfRepositoryLocal> defaultUf_;
    std::shared_ptr<IDadosEmpresaService> dadosEmpresa_;
};
using IAppConfigService = AppConfigService;
