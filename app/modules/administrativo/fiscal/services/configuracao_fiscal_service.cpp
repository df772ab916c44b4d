/*
 * Sends tax settings through the synchronisation service when BaseService calls the hooks for the
 * centralised base. The service may be built without a synchroniser; the error then comes only
 * when a hook needs it.
 */
#include "modules/administrativo/fiscal/services/configuracao_fiscal_service.h"

ConfiguracaoFiscalService::ConfiguracaoFiscalService(std::shared_ptr<IConfiguracaoFiscalRepositoryLocal> repository,
                                                     std::shared_ptr<IConfiguracaoFiscalSincService> sinc)
    : BaseService<ConfiguracaoFiscalDto>(std::move(repository)), sinc_(std::move(sinc))
{
}

IConfiguracaoFiscalSincService& ConfiguracaoFiscalService::sinc() const
{
    // Without the synchronisation an active base would be skipped silently: refused instead.
    if (!sinc_)
        throw AppException(QStringLiteral("A sincronização da configuração fiscal com a base centralizada não está disponível."));
    return *sinc_;
}

ConfiguracaoFiscalDto ConfiguracaoFiscalService::onPostBaseCentralizada(const ConfiguracaoFiscalDto& record)
{
    return sinc().post(record);
}

ConfiguracaoFiscalDto ConfiguracaoFiscalService::onPutBaseCentralizada(const ConfiguracaoFiscalDto& record, Transaction* txn)
{
    // The remote put runs first, and BaseService gets the record it returned, not the caller's. If
    // put throws, the base handler is not reached.
    return BaseService::onPutBaseCentralizada(sinc().put(record), txn);
}
