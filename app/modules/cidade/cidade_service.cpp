/*
 * Passes city lookups to the local repository and city changes to the sync service. The post and
 * put hooks validate first and return the record the sync service answers with; a deletion is sent
 * without validation.
 */
#include "modules/cidade/cidade_service.h"

// The base takes a copy of the pointer before it is moved into cidades_; bases are initialised
// before members, so both end up with the same repository.
CidadeService::CidadeService(std::shared_ptr<ICidadeRepositoryLocal> repository, std::shared_ptr<ICidadeSincService> sinc)
    : BaseService<CidadeDto>(repository), cidades_(std::move(repository)), sinc_(std::move(sinc))
{
}

ICidadeSincService& CidadeService::sinc() const
{
    // The hooks reach the sync service only through here, so an unbound one raises a readable
    // error instead of dereferencing null.
    if (!sinc_) throw AppException(QStringLiteral("A sincronização de cidades com a base centralizada não está disponível."));
    return *sinc_;
}

CidadeDto CidadeService::onPostBaseCentralizada(const CidadeDto& record)
{
    // Checked before sending, so an invalid record never reaches the sync service.
    cidades_->validate(record, false);
    return sinc().post(record);
}

CidadeDto CidadeService::onPutBaseCentralizada(const CidadeDto& record, Transaction*)
{
    cidades_->validate(record, false);
    return sinc().put(record);
}

// The deletion time is already set: a deletion goes as an update.
std::optional<CidadeDto> CidadeService::onDeleteBaseCentralizada(const CidadeDto& record) { return sinc().put(record); }

std::vector<CidadeDto> CidadeService::getByFilters(const std::optional<QString>& descricao,
                                                   const std::optional<QString>& siglaEstado) const
{
    return cidades_->getByFilters(descricao, siglaEstado);
}

std::vector<CidadeDto> CidadeService::getContainsCodigoCidade(int numero) const
{
    return cidades_->getContainsCodigoCidade(numero);
}
