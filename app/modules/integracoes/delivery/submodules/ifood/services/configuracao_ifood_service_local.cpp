/*
 * Saves and reads the iFood settings through BaseService, with extra rules on the way in. A save
 * clears what a disabled integration must forget, validates, and only then lets BaseService write;
 * the hooks for the centralised base validate again before they reach sinc(). updateToken skips
 * that path and writes straight to the repository.
 */
#include "modules/integracoes/delivery/submodules/ifood/services/configuracao_ifood_service_local.h"

// The base class is initialised first and gets a copy of the pointer; only then is it moved into
// configs_, so both share one repository.
ConfiguracaoIFoodService::ConfiguracaoIFoodService(std::shared_ptr<IConfiguracaoIFoodRepositoryLocal> repository,
                                                   std::shared_ptr<IConfiguracaoIFoodSincService> sinc)
    : BaseService<ConfiguracaoIFoodDto>(repository), sinc_(std::move(sinc)), configs_(std::move(repository))
{
}

void ConfiguracaoIFoodService::limparSeDesabilitado(ConfiguracaoIFoodDto& r)
{
    if (r.iFoodHabilitado) return;
    // Text that is blank after trimming is left as it is: "123" becomes no value, while "  "
    // stays.
    if (r.merchantId && !r.merchantId->trimmed().isEmpty()) r.merchantId.reset();
    if (r.catalogId && !r.catalogId->trimmed().isEmpty()) r.catalogId.reset();
}

ConfiguracaoIFoodDto ConfiguracaoIFoodService::saveOrUpdate(ConfiguracaoIFoodDto record)
{
    // Clearing goes first, so validation judges the row as it will be stored.
    limparSeDesabilitado(record);
    // Checked before the centralised base or the table sees anything.
    configs_->validate(record, false);
    return BaseService::saveOrUpdate(record);
}

void ConfiguracaoIFoodService::updateToken(const QString& accessToken, const QString& refreshToken)
{
    std::optional<ConfiguracaoIFoodDto> row = configs_->getFirst();
    // Tokens are renewed on an existing row only; none is created here.
    if (!row) throw AppException(QStringLiteral("Configuração do iFood não realizada."));
    row->accessToken = accessToken;
    row->refreshToken = refreshToken;
    // One UPDATE of the whole row: both tokens change together or neither does.
    configs_->update(*row, false);
}

IConfiguracaoIFoodSincService& ConfiguracaoIFoodService::sinc() const
{
    // The check waits until first use, so the service can be built without this dependency.
    if (!sinc_)
        throw AppException(
            QStringLiteral("A sincronização das configurações do iFood com a base centralizada não está disponível."));
    return *sinc_;
}

ConfiguracaoIFoodDto ConfiguracaoIFoodService::onPostBaseCentralizada(const ConfiguracaoIFoodDto& record)
{
    configs_->validate(record, false);
    return sinc().post(record);
}

ConfiguracaoIFoodDto ConfiguracaoIFoodService::onPutBaseCentralizada(const ConfiguracaoIFoodDto& record, Transaction*)
{
    configs_->validate(record, false);
    return sinc().put(record);
}

std::optional<ConfiguracaoIFoodDto> ConfiguracaoIFoodService::onDeleteBaseCentralizada(const ConfiguracaoIFoodDto&)
{
    throw AppException(QStringLiteral("Não é permitido deletar a configuração do iFood."));
}
