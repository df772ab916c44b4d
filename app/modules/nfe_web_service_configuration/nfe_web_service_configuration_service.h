#pragma once

#include <memory>
#include <optional>

#include "modules/nfe_web_service_configuration/nfe_web_service_configuration_dto.h"

class IDadosEmpresaService;
class INFeWebServiceConfigurationRepositoryLocal;

class INFeWebServiceConfigurationService {
public:
    virtual ~INFeWebServiceConfigurationService() = default;
    // The row of the company's state for the environment and model, or none; throws
    // "Cidade da empresa não configurada" when the company has no city with a state.
    virtual std::optional<NFeWebServiceConfigurationDto> getWebServiceNFe(EnumAmbiente ambiente, EnumModelo modelo) = 0;
};

class NFeWebServiceConfigurationService final : public INFeWebServiceConfigurationService {
public:
    NFeWebServiceConfigurationService(std::shared_ptr<INFeWebServiceConfigurationRepositoryLocal> repository,
                                      std::shared_ptr<IDadosEmpresaService> dadosEmpresaService);
    std::optional<NFeWebServiceConfigurationDto> getWebServiceNFe(EnumAmbiente ambiente, EnumModelo modelo) override;

private:
    std::shared_ptr<INFeWebServiceConfigurationRepositoryLocal> repository_;
    std::shared_ptr<IDadosEmpresaService> dadosEmpresaService_;
};
