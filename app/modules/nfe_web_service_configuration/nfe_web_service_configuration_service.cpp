/*
 * Finds the web-service row for the company's state by combining the stored company record with a
 * linear scan of the configuration table. Nothing is cached, so a change to the company's city
 * takes effect on the next call.
 */
#include "modules/nfe_web_service_configuration/nfe_web_service_configuration_service.h"

#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/nfe_web_service_configuration/nfe_web_service_configuration_repository_local.h"

NFeWebServiceConfigurationService::NFeWebServiceConfigurationService(
    std::shared_ptr<INFeWebServiceConfigurationRepositoryLocal> repository, std::shared_ptr<IDadosEmpresaService> dadosEmpresaService)
    : repository_(std::move(repository)), dadosEmpresaService_(std::move(dadosEmpresaService))
{
}

std::optional<NFeWebServiceConfigurationDto> NFeWebServiceConfigurationService::getWebServiceNFe(EnumAmbiente ambiente,
                                                                                                 EnumModelo modelo)
{
    const std::optional<DadosEmpresaDto> empresa = dadosEmpresaService_->getFirst();
    // The order matters: each test guards the dereference in the next one.
    if (!empresa || !empresa->endereco.cidade || !empresa->endereco.cidade->siglaEstado ||
        empresa->endereco.cidade->siglaEstado->trimmed().isEmpty())
        throw AppException(QStringLiteral("Cidade da empresa não configurada"));
    const QString uf = *empresa->endereco.cidade->siglaEstado;
    for (NFeWebServiceConfigurationDto& row : repository_->getAll()) {
        // The first match wins. A row whose model or environment is none never equals the
        // requested value, and layouts other than "4.00" are skipped.
        if (row.modelo == modelo && row.ambiente == ambiente && row.versao == QLatin1String("4.00") && row.uf == uf)
            return std::move(row);
    }
    return std::nullopt;
}
