/*
 * Sends fee writes to the centralised base through an optional sync service and looks fees up by
 * name in the local repository.
 */
#include "modules/administrativo/config_taxa_servico/services/taxa_servico_service.h"

// The base class gets its copy of the repository before taxas_ takes the pointer by move, so both
// use the same object.
TaxaServicoService::TaxaServicoService(std::shared_ptr<TaxaServicoRepositoryLocal> repository,
                                       std::shared_ptr<ITaxaServicoSincService> sinc)
    : BaseService<TaxaServicoDto>(repository), taxas_(std::move(repository)), sinc_(std::move(sinc))
{
}

std::optional<TaxaServicoDto> TaxaServicoService::getByDescription(const QString& nome, bool deleted) const
{
    return taxas_->getByDescription(nome, deleted);
}

ITaxaServicoSincService& TaxaServicoService::sinc() const
{
    if (!sinc_) throw AppException(QStringLiteral("A sincronização das taxas de serviço com a base centralizada não está disponível."));
    return *sinc_;
}

TaxaServicoDto TaxaServicoService::onPostBaseCentralizada(const TaxaServicoDto& record) { return sinc().post(record); }

// The transaction is not used: the put goes through the sync service alone.
TaxaServicoDto TaxaServicoService::onPutBaseCentralizada(const TaxaServicoDto& record, Transaction*) { return sinc().put(record); }

std::optional<TaxaServicoDto> TaxaServicoService::onDeleteBaseCentralizada(const TaxaServicoDto& record)
{
    return sinc().put(record);
}
