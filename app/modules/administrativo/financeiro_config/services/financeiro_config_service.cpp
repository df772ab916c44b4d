/*
 * Reads the single settings record and sends changes to the centralised base when the base service
 * takes that path. Posts and puts are validated first and then passed to the synchronisation
 * service, which may be absent. Deletion is refused.
 */
#include "modules/administrativo/financeiro_config/services/financeiro_config_service.h"

// The base gets a copy of the pointer before configs_ takes it by move; both refer to one
// repository.
FinanceiroConfigService::FinanceiroConfigService(std::shared_ptr<IFinanceiroConfigRepositoryLocal> repository,
                                                 std::shared_ptr<IFinanceiroConfigSincService> sinc)
    : BaseService<FinanceiroConfigDto>(repository), sinc_(std::move(sinc)), configs_(std::move(repository))
{
}

FinanceiroConfigDto FinanceiroConfigService::get() const
{
    auto first = getFirst();
    if (!first) throw AppException(QStringLiteral("Configurações financeiras não encontradas."));
    return *first;
}

// The one place that dereferences sinc_, so a null pointer becomes a readable error.
IFinanceiroConfigSincService& FinanceiroConfigService::sinc() const
{
    if (!sinc_)
        throw AppException(
            QStringLiteral("A sincronização das configurações financeiras com a base centralizada não está disponível."));
    return *sinc_;
}

FinanceiroConfigDto FinanceiroConfigService::onPostBaseCentralizada(const FinanceiroConfigDto& record)
{
    // Runs before sinc(), so a record without a type fails with that message even when no
    // synchronisation is available.
    configs_->validate(record, false);
    return sinc().post(record);
}

FinanceiroConfigDto FinanceiroConfigService::onPutBaseCentralizada(const FinanceiroConfigDto& record, Transaction*)
{
    configs_->validate(record, false);
    return sinc().put(record);
}

std::optional<FinanceiroConfigDto> FinanceiroConfigService::onDeleteBaseCentralizada(const FinanceiroConfigDto&)
{
    throw AppException(QStringLiteral("Não é permitido deletar a configuração financeira."));
}
