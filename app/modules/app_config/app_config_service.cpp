/*
 * Joins the settings row with its per-state defaults for readers, and posts the usage report under
 * the registered company's cnpj.
 */
#include "modules/app_config/app_config_service.h"

#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "shared/api/quelvo_api.h"

// The base class is initialised before the members, so it gets its own copy of `repository` before
// the pointer is moved into repository_.
AppConfigService::AppConfigService(std::shared_ptr<AppConfigRepositoryLocal> repository,
                                   std::shared_ptr<AppConfigDefaultUfRepositoryLocal> defaultUf,
                                   std::shared_ptr<IDadosEmpresaService> dadosEmpresa)
    : BaseService<AppConfigDto>(repository), repository_(std::move(repository)), defaultUf_(std::move(defaultUf)),
      dadosEmpresa_(std::move(dadosEmpresa))
{
}

std::optional<AppConfigDto> AppConfigService::getFirst() const
{
    auto config = repository_->getFirst();
    // The per-state rows are read only when a settings row exists.
    if (config) config->configDefaultUf = defaultUf_->getAll();
    return config;
}

void AppConfigService::enviarLogApi(const HttpHeaders& logInfo) const
{
    // A null dadosEmpresa_, the constructor's default, ends like an unregistered company: it
    // throws before any request is made.
    const std::optional<DadosEmpresaDto> empresa = dadosEmpresa_ ? dadosEmpresa_->getFirst() : std::nullopt;
    if (!empresa) throw AppException(QStringLiteral("Dados empresa não cadastrado"));
    ApiOptions options;
    options.headers = logInfo;
    // A company without cpfCnpj still reports, with an empty cnpj.
    QuelvoApi().post(QStringLiteral("quelvo/cadastrar_info_entrada"),
                     nlohmann::ordered_json{{"cnpj", empresa->cpfCnpj.value_or(QString()).toStdString()}}, options);
}
